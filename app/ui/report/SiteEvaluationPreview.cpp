#include "ui/report/SiteEvaluationPreview.h"

#include "ui/views/LayerFactory.h"

SiteEvaluationPreview* SiteEvaluationPreview::create()
{
    return LayerFactory::make<SiteEvaluationPreview>();
}
