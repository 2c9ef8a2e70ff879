#pragma once

#include "2d/Layer.h"
#include "ui/report/SiteEvaluationData.h"

struct LayerFactory;

// The preview of a site-evaluation report, shown over the scene until the
// user saves, sends or cancels it.
class SiteEvaluationPreview : public kite::Layer {
public:
    // Autoreleased; null when initialisation fails.
    static SiteEvaluationPreview* create();

    // Keeps a copy of the report's figures.
    void setReportData(const SiteEvaluationData& data) { data_ = data; }
    const SiteEvaluationData& reportData() const { return data_; }
    // The preview is built anew on its next visit.
    void setNeedsRebuild() { needsRebuild_ = true; }
    bool needsRebuild() const { return needsRebuild_; }

protected:
    friend struct LayerFactory;
    SiteEvaluationPreview() = default;

private:
    SiteEvaluationData data_;
    bool needsRebuild_ = false;
};
