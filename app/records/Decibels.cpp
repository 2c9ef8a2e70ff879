/*
 * Converts power levels between decibels and linear values, so -30 dB becomes 0.001 and back.
 */
#include "records/Decibels.h"

#include <cmath>

float dbToLinear(float db)
{
    if (std::isnan(db))
        return db;
    return std::pow(10.0f, db / 10.0f);
}

float linearToDb(float linear)
{
    if (std::isnan(linear))
        return linear;
    constexpr float ln10 = 2.3025851f;
    return std::log(linear) / ln10 * 10.0f;
}
