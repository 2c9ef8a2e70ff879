#pragma once

#include "2d/Layer.h"
#include "ui/report/SiteEvaluationData.h"
#include "ui/report/SiteReportPdf.h"

#include <string>

struct LayerFactory;
namespace kite {
class DrawNode;
class LayerColor;
namespace ui {
class Button;
class ImageView;
class ScrollView;
} // namespace ui
} // namespace kite

// The preview of a site-evaluation report, shown over the whole window until
// the user saves, sends or cancels it. It draws the report page scaled into
// a scrollable area and swallows every touch meant for what lies beneath.
// Save writes the PDF and closes; E-mail (disabled on this platform's
// preview) writes it and hands it to the mail program; Cancel closes
// without writing. Closing asks the main scene to forget the preview and
// its screenshot.
class SiteEvaluationPreview : public kite::Layer {
public:
    // Autoreleased; null when initialisation fails.
    static SiteEvaluationPreview* create();

    bool init() override;
    ~SiteEvaluationPreview() override;

    // Keeps a copy of the report's figures and builds anew on the next update.
    void setReportData(const SiteEvaluationData& data);
    const SiteEvaluationData& reportData() const { return data_; }
    // The preview is built anew on its next update (after a resize).
    void setNeedsRebuild() { needsRebuild_ = true; }
    bool needsRebuild() const { return needsRebuild_; }

    void update(float dt) override;
    // Removes every node of the previous layout and builds them anew for the
    // window's visible size.
    void layout();
    // Draws the report onto the page node at the scale of one page point;
    // nothing for a null page or a scale that is not positive.
    void buildPage(kite::Node* page, double scale);

    // Writes the report to path (created new, never replacing a file);
    // false with errno set to the system's reason (0 when the report could
    // not be composed).
    bool writePdf(const std::string& path);
    // Where the fonts and the logo are found, with the screenshot given.
    static SiteReportFiles reportFiles(const std::string& screenshotPath);

    // The three buttons, as a press ends on them.
    void save();
    void email();
    void cancel();

    kite::ui::Button* saveButton() const { return saveButton_; }
    kite::ui::Button* emailButton() const { return emailButton_; }
    kite::ui::Button* cancelButton() const { return cancelButton_; }
    kite::LayerColor* page() const { return page_; }

protected:
    friend struct LayerFactory;
    SiteEvaluationPreview() = default;

private:
    void releaseNodes();
    // The footer's texts on the page at scale s, wrapped; the number of
    // lines they take.
    size_t addFooter(kite::Node* page, float s) const;
    // Writes the report unless this preview wrote it already; true when it
    // is on disk, else false with errno as writePdf leaves it.
    bool ensureWritten();
    // Takes the preview off the scene and tells the main scene.
    void close();

    SiteEvaluationData data_;
    bool needsRebuild_ = false;
    // The report this preview wrote: a second press sends or keeps that file
    // rather than failing on a name that is now taken.
    std::string writtenPath_;

    kite::LayerColor* backdrop_ = nullptr;
    kite::ui::ImageView* panel_ = nullptr;
    kite::ui::Button* saveButton_ = nullptr;
    kite::ui::Button* emailButton_ = nullptr;
    kite::ui::Button* cancelButton_ = nullptr;
    kite::ui::ScrollView* scrollArea_ = nullptr;
    kite::LayerColor* underlay_ = nullptr;
    kite::DrawNode* outline_ = nullptr;
    kite::LayerColor* page_ = nullptr;
};
