#pragma once

class SiteEvaluationPreview;

// What the site-evaluation preview needs of the scene it sits in: to be
// forgotten once it is off the tree (the scene drops its reference and the
// report's screenshot). The main scene provides it.
class SiteEvaluationPreviewHost {
public:
    virtual ~SiteEvaluationPreviewHost() = default;

    virtual void closeSiteEvaluationPreview(SiteEvaluationPreview* preview) = 0;
};
