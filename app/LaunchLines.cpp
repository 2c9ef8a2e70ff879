#include "LaunchLines.h"

#include "services/Localization.h"

std::string LaunchNotice::english() const { return fillTexts(line->english, texts).value_or(line->key); }

std::string LaunchNotice::shown() const { return localizeTextsOr(line->key, line->english, texts); }
