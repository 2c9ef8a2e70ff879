/*
 * Shows the site-evaluation report as a page in a layer over the whole visible area and, on
 * request, writes it to a PDF or mails it. Nothing is laid out at once: init and setReportData
 * raise a flag, and the next update builds the nodes anew from the stored report data and the
 * current display class. The page is drawn in report points, 612 across, times a scale that fits
 * it to the scroll area. Save and email share ensureWritten, so a PDF written for the current data
 * is reused while its file exists. Both close the preview on success and leave it open after a
 * failure.
 */
#include "ui/report/SiteEvaluationPreview.h"

#include "2d/DrawNode.h"
#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "services/AppFiles.h"
#include "services/FailureReason.h"
#include "services/Localization.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/ScrollView.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/dialogs/MenuLayer.h"
#include "ui/report/SiteEvaluationPreviewHost.h"
#include "ui/report/SiteReportTexts.h"
#include "ui/views/common/LayerFactory.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

namespace {

using kite::Vec2;

// Distances and font size for one display class. The outer margin lies around the panel, the inner
// one between the panel's edge and its contents, and the page margins between the scroll area and
// the page.
struct PreviewMetrics {
    kite::ui::Margin outer;
    kite::ui::Margin inner;
    float pageMarginX = 40;
    float pageMarginY = 30;
    float buttonFontSize = 0;
    float spacing = 0;
};

// Picks the metrics by using the display class as an index into the table.
PreviewMetrics metricsForClass(int deviceClass)
{
    static const std::array<PreviewMetrics, 4> byClass{{
        {{10, 10, 10, 10}, {10, 10, 10, 10}, 30, 20, 16, 5},
        {{20, 20, 20, 20}, {15, 10, 15, 10}, 30, 20, 14, 10},
        {{20, 20, 20, 20}, {20, 20, 20, 20}, 40, 30, 18, 8},
        {{20, 20, 20, 20}, {20, 20, 20, 20}, 40, 30, 16, 15},
    }};
    // A class outside 0 to 3 gets the struct's defaults: page margins of 40 and 30, with font size
    // and spacing 0.
    if (deviceClass < 0 || deviceClass >= static_cast<int>(byClass.size()))
        return {};
    return byClass[static_cast<size_t>(deviceClass)];
}

// An alpha of 217 out of 255 leaves the screen beneath showing through at about 15 percent.
constexpr kite::Color4B backdropColour{25, 25, 25, 217};
constexpr kite::Color4B underlayColour{166, 166, 166, 255};
constexpr kite::Color4F outlineColour{166 / 255.0f, 166 / 255.0f, 166 / 255.0f, 1.0f};
constexpr const char* logoFile = "pdf/varnel_logo.png";

// The title is a localization key and is looked up here; the message must already be final text.
void showAlert(const char* title, const std::string& message)
{
    if (AlertViewLayer* alert = AlertViewLayer::create(localize(title), message, "", {localize("ALERTVIEW_OK")}))
        alert->show();
}

// Draws text of the report on the page: a label of the regular font whose
// anchor is the given one, black unless a colour is given.
kite::Label* pageLabel(kite::Node* page, const std::string& text, float size, const Vec2& anchor, const Vec2& at,
                       const std::string& font = regularFontPath, const kite::Color4B& colour = {0, 0, 0, 255})
{
    kite::Label* label = kite::Label::createWithTTF(text, font, size);
    // A label that can't be made is left out of the page, so a caller that uses the result has to
    // check it for null.
    if (!label)
        return nullptr;
    label->setTextColor(colour);
    label->setAnchorPoint(anchor);
    label->setPosition(at);
    page->addChild(label);
    return label;
}

// Content size ignores a node's own scale, so the height taken up on the page is the product of
// the two. A null node counts as 0, which lets callers measure a label that may be missing.
float scaledHeight(const kite::Node* node) { return node ? node->getContentSize().height * node->getScaleY() : 0.0f; }

} // namespace

SiteEvaluationPreview* SiteEvaluationPreview::create() { return LayerFactory::make<SiteEvaluationPreview>(); }

// Gives back the references that layout took with retain.
SiteEvaluationPreview::~SiteEvaluationPreview() { releaseNodes(); }

bool SiteEvaluationPreview::init()
{
    if (!kite::Layer::init())
        return false;
    setCascadeOpacityEnabled(true);
    needsRebuild_ = true;
    scheduleUpdate();
    // Nothing beneath the preview hears a touch; its own buttons still do.
    auto* listener = kite::EventListenerTouchOneByOne::create();
    // Swallowing applies to touches the listener has claimed, so onTouchBegan has to return true
    // for it to work.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](kite::Touch*, kite::Event*) { return true; };
    getEventDispatcher()->addEventListenerForNode(listener, this);
    return true;
}

// Forgetting the written path matters even when the new report goes to the same path: without it,
// ensureWritten would take the old file for the new report.
void SiteEvaluationPreview::setReportData(const SiteEvaluationData& data)
{
    data_ = data;
    writtenPath_.clear();
    needsRebuild_ = true;
}

void SiteEvaluationPreview::update(float dt)
{
    kite::Layer::update(dt);
    if (!needsRebuild_)
        return;
    // Several changes before one frame cost a single rebuild, because the flag is looked at once
    // per update.
    layout();
    needsRebuild_ = false;
}

void SiteEvaluationPreview::releaseNodes()
{
    // The page is a child of the scroll area, which goes first. The page's own reference keeps it
    // alive until its turn comes.
    kite::Node* nodes[] = {backdrop_,   panel_,    saveButton_, emailButton_, cancelButton_,
                           scrollArea_, underlay_, outline_,    page_};
    for (kite::Node* node : nodes) {
        // Null entries are normal here: the first layout and a preview destroyed before its first
        // update both come through with nothing built.
        if (!node)
            continue;
        // The node leaves the tree before its reference is released, so the pointer is still valid
        // for the removal.
        node->removeFromParent();
        node->release();
    }
    backdrop_ = nullptr;
    panel_ = nullptr;
    saveButton_ = emailButton_ = cancelButton_ = nullptr;
    scrollArea_ = nullptr;
    underlay_ = nullptr;
    outline_ = nullptr;
    page_ = nullptr;
}

// Builds everything from scratch, outside in: panel, buttons, scroll area, page. For display class
// 2 and a visible size of 1000 by 800, the panel is 960 by 760, the scroll area 920 wide and the
// page 840 wide by about 1087 high.
void SiteEvaluationPreview::layout()
{
    releaseNodes();
    const kite::Director* director = kite::Director::getInstance();
    const kite::Size visible = director->getVisibleSize();
    const PreviewMetrics m = metricsForClass(AppState::getInstance()->displayClass);

    backdrop_ = kite::LayerColor::create(backdropColour, visible.width, visible.height);
    backdrop_->retain();
    backdrop_->setCascadeOpacityEnabled(true);
    addChild(backdrop_);

    panel_ = kite::ui::ImageView::create("MenuBackground.png");
    panel_->retain();
    panel_->setScale9Enabled(true);
    panel_->setAnchorPoint({0, 0});
    panel_->setContentSize(
        {visible.width - m.outer.left - m.outer.right, visible.height - m.outer.top - m.outer.bottom});
    panel_->setPosition({m.outer.left, m.outer.bottom});
    addChild(panel_);
    const float panelTop = m.outer.bottom + panel_->getContentSize().height;
    const float panelRight = m.outer.left + panel_->getContentSize().width;

    // Makes one button and stores it in the given member. The touch handler copies the member
    // function pointer, since it runs long after this lambda and its arguments are gone.
    auto makeButton = [&](kite::ui::Button*& member, const char* key, const Vec2& anchor,
                          void (SiteEvaluationPreview::*act)()) {
        member = MenuLayer::createButton(localize(key), m.buttonFontSize);
        member->retain();
        member->setCascadeOpacityEnabled(true);
        MenuLayer::fitButtonToTitle(member, true, m.buttonFontSize);
        member->setAnchorPoint(anchor);
        member->addTouchEventListener([this, act](kite::Ref*, kite::ui::Widget::TouchEventType type) {
            if (type != kite::ui::Widget::TouchEventType::ENDED)
                return;
            usage::increment(*AppState::getInstance(), usage::buttonPresses);
            // A button that closes the preview must not take it away under
            // its own handler.
            retain();
            (this->*act)();
            release();
        });
        addChild(member);
    };
    // Save comes first because the email button is placed from its left edge and the scroll area's
    // height from its height.
    makeButton(saveButton_, "SITE_EVALUATION_SAVE_BUTTON", {1, 1}, &SiteEvaluationPreview::save);
    saveButton_->setPosition({panelRight - m.inner.right, panelTop - m.inner.top});
    makeButton(emailButton_, "SITE_EVALUATION_EMAIL_BUTTON", {1, 1}, &SiteEvaluationPreview::email);
    emailButton_->setPosition(
        {saveButton_->getPositionX() - saveButton_->getContentSize().width - 5, panelTop - m.inner.top});
    MenuLayer::disableButton(emailButton_);
    makeButton(cancelButton_, "SITE_EVALUATION_CANCEL_BUTTON", {0, 1}, &SiteEvaluationPreview::cancel);
    cancelButton_->setPosition({m.outer.left + m.inner.left, panelTop - m.inner.top});

    const float buttonHeight = saveButton_->getContentSize().height;
    // What remains of the panel inside its inner margins, less the row of buttons and the gap
    // below it.
    const kite::Size area{panel_->getContentSize().width - m.inner.left - m.inner.right,
                          panel_->getContentSize().height - m.inner.top - m.inner.bottom - buttonHeight - m.spacing};
    const float areaTop = panelTop - m.inner.top - buttonHeight - m.spacing;
    const Vec2 areaOrigin{m.outer.left + m.inner.left, areaTop - area.height};
    scrollArea_ = kite::ui::ScrollView::create();
    scrollArea_->retain();
    scrollArea_->setDirection(kite::ui::ScrollView::Direction::VERTICAL);
    // The local z orders decide the drawing, not the order of adding: underlay 1, scroll area 2,
    // outline 3.
    scrollArea_->setLocalZOrder(2);
    scrollArea_->setCascadeOpacityEnabled(true);
    scrollArea_->setClippingEnabled(true);
    scrollArea_->setClippingType(kite::ui::Layout::ClippingType::SCISSOR);
    scrollArea_->setAnchorPoint({0, 0});
    scrollArea_->setContentSize(area);
    scrollArea_->setPosition(areaOrigin);
    scrollArea_->setBounceEnabled(true);
    scrollArea_->setScrollBarEnabled(true);
    scrollArea_->setScrollBarWidth(4);
    scrollArea_->setScrollBarPositionFromCornerForVertical({2, 8});
    scrollArea_->setScrollBarColor(kite::Color3B::WHITE);
    addChild(scrollArea_);

    // A narrow window can leave no room between the margins. The width is then 0, and buildPage
    // gets a scale of 0 and draws nothing.
    const float pageWidth = std::max(0.0f, area.width - 2 * m.pageMarginX);
    // US Letter proportions, 8.5 by 11 inches.
    const float pageHeight = 11.0f * pageWidth / 8.5f;
    page_ = kite::LayerColor::create({255, 255, 255, 255}, pageWidth, pageHeight);
    page_->retain();
    page_->setPosition({m.pageMarginX, m.pageMarginY});
    scrollArea_->addChild(page_);
    // 612 points are 8.5 inches at 72 points to the inch, so a page 840 wide gets a scale of about
    // 1.37.
    buildPage(page_, pageWidth / 612.0);
    // Includes the margins on both sides, so the page can be scrolled until its lower margin
    // shows.
    scrollArea_->setInnerContainerSize({pageWidth + 2 * m.pageMarginX, pageHeight + 2 * m.pageMarginY});

    underlay_ = kite::LayerColor::create(underlayColour, area.width, area.height);
    underlay_->retain();
    // A layer ignores its anchor when positioned unless told otherwise; the anchor is needed here
    // to hang the underlay from the top left corner of the scroll area.
    underlay_->setIgnoreAnchorPointForPosition(false);
    underlay_->setAnchorPoint({0, 1});
    underlay_->setPosition({areaOrigin.x, areaTop});
    underlay_->setLocalZOrder(1);
    addChild(underlay_);

    outline_ = kite::DrawNode::create(2);
    outline_->retain();
    outline_->setLocalZOrder(3);
    outline_->drawRect(areaOrigin, areaOrigin + Vec2(area.width, area.height), outlineColour);
    addChild(outline_);
}

// Lays the page out from the top down. The vertical axis points up, so y starts high and each
// block lowers it by the space it uses. Lengths are in points times the scale; 72 of them, one
// inch, make the side margin of the text.
void SiteEvaluationPreview::buildPage(kite::Node* page, double scale)
{
    if (!page || !(scale > 0))
        return;
    const float s = static_cast<float>(scale);
    const float pw = page->getContentSize().width;
    const float ph = page->getContentSize().height;
    constexpr kite::Color4B black{0, 0, 0, 255};

    auto* border = kite::DrawNode::create(2);
    border->drawRect({36 * s, 36 * s}, {pw - 36 * s, ph - 36 * s}, kite::Color4F::BLACK);
    page->addChild(border);

    const float logoTop = ph - 61.2f * s;
    // Without a logo its bottom equals its top, and the title is then centred on that line.
    float logoBottom = logoTop;
    if (kite::Sprite* logo = kite::Sprite::create(logoFile)) {
        logo->setCascadeOpacityEnabled(true);
        logo->setAnchorPoint({0, 1});
        logo->setPosition({72 * s, logoTop});
        logo->setScale(kite::Director::getInstance()->getContentScaleFactor() * s);
        page->addChild(logo);
        logoBottom = logoTop - scaledHeight(logo);
    }

    kite::Label* title = pageLabel(page, localize("SITE_EVALUATION_TITLE"), 24 * s, {0.5f, 0.5f},
                                   {pw / 2, (logoTop + logoBottom) / 2}, boldFontPath);
    if (title)
        title->enableUnderline();
    const float titleBottom = title ? title->getPositionY() - scaledHeight(title) / 2 : logoBottom;

    const SiteReportGrade grade = siteReportGrade(data_);
    // The grade's colour parts run from 0 to 1 and are cut to whole bytes, so 0.5 becomes 127.
    const kite::Color4B gradeColour{static_cast<uint8_t>(grade.red * 255), static_cast<uint8_t>(grade.green * 255),
                                    static_cast<uint8_t>(grade.blue * 255), 255};
    // The smaller value is the lower one on the page, so the grade clears both the logo and the
    // title, with 6 points below the latter.
    const float gradeTop = std::min(logoBottom, titleBottom - 6 * s);
    pageLabel(page, grade.letter, 75 * s, {0.5f, 1}, {pw / 2, gradeTop}, regularFontPath, gradeColour);
    const float gradeBottom = gradeTop - 75 * s;

    // A height of 0 lets the text wrap and grow downwards. The width is kept at 1 or more because
    // 0 would mean no wrapping.
    kite::Label* ssid = kite::Label::createWithTTF(siteReportSsidLine(data_), regularFontPath, 13 * s,
                                                   {std::max(1.0f, pw - 144 * s), 0}, kite::TextHAlignment::CENTER);
    float y = gradeBottom - 18 * s;
    if (ssid) {
        ssid->setTextColor(black);
        ssid->setAnchorPoint({0.5f, 1});
        ssid->setPosition({pw / 2, y});
        page->addChild(ssid);
        // Uses the real height, so a name that wraps to a second line pushes the rows down.
        y -= scaledHeight(ssid);
    }

    y -= 18 * s;
    for (const SiteReportRow& row : siteReportRows(data_)) {
        pageLabel(page, row.leftLabel + row.leftValue, 12 * s, {0, 1}, {72 * s, y});
        // The right column starts at 311 points, 5 to the right of the page's middle.
        pageLabel(page, row.rightLabel + row.rightValue, 12 * s, {0, 1}, {(612 * s + 10 * s) / 2, y});
        y -= 17 * s;
    }

    if (data_.internalHardware) {
        kite::Label* note = kite::Label::createWithTTF(localize("SITE_EVALUATION_FOOTNOTE"), regularFontPath, 10 * s,
                                                       {std::max(1.0f, pw - 144 * s), 0});
        if (note) {
            note->setTextColor(black);
            note->setAnchorPoint({0, 1});
            note->setPosition({72 * s, y - 2 * s});
            page->addChild(note);
        }
        // A fixed 14 points are used up, whether or not the note could be made.
        y -= 2 * s + 12 * s;
    }

    // The footer is built before the screenshot because its line count decides how far down the
    // picture may reach.
    const size_t footerLines = addFooter(page, s);

    y -= 17 * s;
    pageLabel(page, localize("SITE_EVALUATION_SCREENSHOT"), 12 * s, {0, 1}, {72 * s, y});
    const std::string& screenshot = data_.screenshotPath;
    // The file is new for every report: read it, not the cached texture.
    kite::Director::getInstance()->getTextureCache()->removeTextureForKey(screenshot);
    if (kite::Sprite* image = kite::Sprite::create(screenshot)) {
        // Leaves 12 points for the caption and 8 for a gap.
        const float top = y - (8 + 12) * s;
        const kite::Size size = image->getContentSize();
        // Starts at one image unit per point and shrinks first to the width, then to the height,
        // with the same factor on both axes. At a scale of 1, an image of 1200 by 800 gets 468 /
        // 1200 = 0.39 and a height of 312; with 250 free above the floor it goes on to 0.3125 and
        // ends 375 wide.
        float scaleBy = s;
        if (size.width * scaleBy > pw - 144 * s)
            scaleBy = (pw - 144 * s) / size.width;
        const float screenshotFloor = siteReportScreenshotFloor(footerLines) * s;
        if (size.height * scaleBy > top - screenshotFloor)
            scaleBy = (top - screenshotFloor) / size.height;
        // When the rows and footer leave no height, the factor is zero or negative and the picture
        // is left out.
        if (scaleBy > 0) {
            image->setScale(scaleBy);
            image->setAnchorPoint({0.5f, 1});
            image->setPosition({pw / 2, top});
            page->addChild(image);
        }
    }
}

// Returns the number of lines after wrapping, over all the footer texts that could be made.
size_t SiteEvaluationPreview::addFooter(kite::Node* page, float s) const
{
    // Built from the bottom up, each text wrapped between the side margins;
    // the lowest lines of two texts are a footer step apart, as on paper.
    const std::array<std::string, 3> footer = siteReportFooter(data_);
    const float width = std::max(1.0f, page->getContentSize().width - 144 * s);
    // Starts just above the border's lower edge, which buildPage draws at 36 points.
    float bottom = 36 * s + 2 + 3 * s;
    size_t lines = 0;
    for (auto text = footer.rbegin(); text != footer.rend(); ++text) {
        kite::Label* label = kite::Label::createWithTTF(*text, regularFontPath, 11 * s, {width, 0});
        if (!label)
            continue;
        label->setTextColor({0, 0, 0, 255});
        label->setAnchorPoint({0, 0});
        label->setPosition({72 * s, bottom});
        page->addChild(label);
        // At least one line is assumed, as the count is a divisor below.
        const int count = std::max(1, label->getStringNumLines());
        lines += static_cast<size_t>(count);
        // Adds the height of all lines but one, then the step. A text of three lines and height 39
        // raises the next by 26 plus the step; a single line raises it by the step alone.
        bottom +=
            scaledHeight(label) * static_cast<float>(count - 1) / static_cast<float>(count) + siteReportFooterStep * s;
    }
    return lines;
}

// Fonts and logo are the ones the page on screen uses, resolved to full paths; the screenshot's
// path is passed on as it is.
SiteReportFiles SiteEvaluationPreview::reportFiles(const std::string& screenshotPath)
{
    const kite::FileUtils* files = kite::FileUtils::getInstance();
    return {files->fullPathForFilename(regularFontPath), files->fullPathForFilename(boldFontPath),
            files->fullPathForFilename(logoFile), screenshotPath};
}

bool SiteEvaluationPreview::writePdf(const std::string& path)
{
    return writeSiteReportPdf(data_, reportFiles(data_.screenshotPath), path);
}

// Returns true when the PDF for the current data is at its path, writing it if needed. The file is
// looked for each time, so one deleted since the last press is written again.
bool SiteEvaluationPreview::ensureWritten()
{
    if (!writtenPath_.empty() && writtenPath_ == data_.reportPath &&
        kite::FileUtils::getInstance()->isFileExist(writtenPath_))
        return true;
    if (!writePdf(data_.reportPath))
        return false;
    // Set only after a successful write, so a failed attempt is tried again on the next press.
    writtenPath_ = data_.reportPath;
    return true;
}

void SiteEvaluationPreview::save()
{
    if (!ensureWritten()) {
        // The reason is taken from errno, so no other call should come between the failed write
        // and this line.
        showAlert("SITE_EVALUATION_FAIL_ALERT_TITLE", reportFailureMessage(errno));
        return;
    }
    showAlert("SITE_EVALUATION_SUCCESS_ALERT_TITLE",
              LOCALIZE_FORMAT("SITE_EVALUATION_SUCCESS_ALERT_MSG", "%s", data_.displayFileName.c_str()));
    close();
}

void SiteEvaluationPreview::email()
{
    if (!ensureWritten()) {
        showAlert("SITE_EVALUATION_FAIL_ALERT_TITLE", reportFailureMessage(errno));
        return;
    }
    const kite::Data bytes = kite::FileUtils::getInstance()->getDataFromFile(writtenPath_);
    kite::Application* application = kite::Application::getInstance();
    // Cleared so that a failure which sets no error isn't explained by a value left from an
    // earlier call.
    errno = 0;
    const bool sent =
        application && !bytes.isNull() &&
        application->sendEmail("", "Tobrelin", "", reinterpret_cast<const char*>(bytes.getBytes()),
                               static_cast<size_t>(bytes.getSize()), "application/pdf", data_.displayFileName);
    if (!sent) {
        showAlert("EMAIL_FAIL_ALERT_TITLE", emailFailureMessage(errno));
        return;
    }
    close();
}

void SiteEvaluationPreview::cancel() { close(); }

void SiteEvaluationPreview::close()
{
    // The scene forgets the preview (and drops its reference) only after it
    // is off the tree; the caller holds one of its own meanwhile.
    auto* scene = dynamic_cast<SiteEvaluationPreviewHost*>(getParent());
    // The parent has to be fetched before this, since a removed node has none. Under a parent that
    // is no preview host, the preview is just removed.
    removeFromParent();
    if (scene)
        scene->closeSiteEvaluationPreview(this);
}
