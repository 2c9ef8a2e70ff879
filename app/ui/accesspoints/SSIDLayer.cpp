/*
 * Draws a marker and a name for each access point that has a shape and lets the user choose one by
 * touch. Each visit rebuilds everything from the shared AppState list under its mutex: nodes and
 * labels are reused by position, and records_ keeps what was drawn. A touch is tested against
 * those labels and records, and the hits are copied to candidates_. One hit leads to an alert and
 * several to a picker, whose callbacks end in choose, which writes the target back to AppState.
 */
#include "ui/accesspoints/SSIDLayer.h"

#include "2d/DrawNode.h"
#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/RefHolding.h"
#include "base/Touch.h"
#include "radio/AccessPoint.h"
#include "records/StateLock.h"
#include "records/Utf8.h"
#include "services/AppFiles.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/accesspoints/AccessPointTexts.h"
#include "ui/accesspoints/NamePlaces.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/dialogs/MenuController.h"
#include "ui/dialogs/PickerViewMenu.h"
#include "ui/views/common/LayerFactory.h"
#include "ui/views/common/SsidText.h"
#include "ui/views/common/ViewTouches.h"
#include "ui/views/guide/ChannelGuideGeometry.h"
#include "ui/views/spectrum/SpectrumMeasureLayer.h"

#include <algorithm>
#include <set>

namespace {

constexpr kite::Color4B chosenColour{255, 255, 255, 255};
constexpr kite::Color4B otherColour{96, 96, 96, 255};
constexpr unsigned domeSegments = 40;
constexpr size_t longTitle = 26;
constexpr size_t keptEnds = 11;

// In the SSID-info mode the network's own colour gives way to white or grey, its alpha included.
// The fade is applied last, so it works in both modes: alpha 255 at progress 0.5 becomes 127.
kite::Color4B markerColour(const AccessPoint& ap, const AppState& state)
{
    kite::Color4B colour{ap.color.r, ap.color.g, ap.color.b, ap.color.a};
    if (state.spectrumSettings.ssidInfoShown) {
        const SiteEvaluationTarget& target = state.siteEvaluationTarget;
        colour = target.isChosen() && target.bssid == ap.bssid ? chosenColour : otherColour;
    }
    colour.a = static_cast<uint8_t>(static_cast<float>(colour.a) * std::clamp(ap.animProgress, 0.0f, 1.0f));
    return colour;
}

// Keeps a made node as the layer's child and the last of its kind; null stays null.
template <typename T>
T* appendTo(kite::Node& layer, std::vector<T*>& nodes, T* made)
{
    if (!made)
        return nullptr;
    // The vector holds a reference of its own besides the layer's, which trimTo or the destructor
    // gives back.
    made->retain();
    layer.addChild(made);
    nodes.push_back(made);
    return made;
}

// Takes the nodes past the first count off the layer and lets them go.
template <typename T>
void trimTo(kite::Node& layer, std::vector<T*>& nodes, size_t count)
{
    while (nodes.size() > count) {
        // The vector's reference goes last, so the node is still alive while the layer drops it.
        layer.removeChild(nodes.back(), true);
        nodes.back()->release();
        nodes.pop_back();
    }
}

std::string shownSsid(const std::string& raw)
{
    return displayableSsid(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
}

bool isHiddenName(const std::string& raw)
{
    return isHiddenSsid(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
}

} // namespace

SSIDLayer* SSIDLayer::create() { return LayerFactory::make<SSIDLayer>(); }

SSIDLayer::~SSIDLayer()
{
    forgetDialogs();
    kite::releaseAndClear(readOut_);
    for (kite::DrawNode* node : markerNodes_)
        node->release();
    for (kite::Label* label : nameLabels_)
        label->release();
}

// Does not close the dialogs. It cuts their way back to this layer and drops the references, so a
// dialog that outlives the layer or has been replaced cannot call into it.
void SSIDLayer::forgetDialogs()
{
    if (openAlert_)
        openAlert_->setDelegate(nullptr);
    if (openPicker_) {
        openPicker_->setDelegate(nullptr);
        openPicker_->setDataSource(nullptr);
    }
    kite::releaseAndClear(openAlert_);
    kite::releaseAndClear(openPicker_);
}

bool SSIDLayer::init()
{
    if (!kite::Layer::init())
        return false;
    shows24GHzNetworks_ = true;
    shows5GHzNetworks_ = true;
    frameTime_ = 0.0f;
    scheduleUpdate();
    auto* listener = kite::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](kite::Touch* t, kite::Event* e) { return onTouchBegan(t, e); };
    // The whole choice is made when the touch begins, so the later phases do nothing.
    listener->onTouchMoved = [](kite::Touch*, kite::Event*) {};
    listener->onTouchEnded = [](kite::Touch*, kite::Event*) {};
    listener->onTouchCancelled = [](kite::Touch*, kite::Event*) {};
    kite::Director::getInstance()->getEventDispatcher()->addEventListenerForNode(listener, this);
    return true;
}

void SSIDLayer::update(float dt)
{
    kite::Layer::update(dt);
    // Only noted here; the glide itself takes place in rebuildMarkers, during the visit.
    frameTime_ = dt;
}

void SSIDLayer::visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags)
{
    // A hidden layer skips the rebuild too, so its markers neither fade nor glide, and records_
    // stays as last drawn.
    if (!isVisible())
        return;
    rebuildMarkers();
    clip_.begin(renderer);
    kite::Layer::visit(renderer, parentTransform, parentFlags);
    clip_.end(renderer);
}

// Gives the node at the index, emptied of the last frame's lines, or appends one. Indexes must be
// asked for in rising order without gaps, since a new node lands at the end of the vector whatever
// the index. Null when no node can be made.
kite::DrawNode* SSIDLayer::markerNode(size_t index)
{
    if (index < markerNodes_.size()) {
        markerNodes_[index]->clear();
        markerNodes_[index]->setLineWidth(lineWidth);
        return markerNodes_[index];
    }
    return appendTo(*this, markerNodes_, kite::DrawNode::create(lineWidth));
}

// Labels belong to a position and not to a network, so the one at an index may carry another name
// in the next frame. The caller therefore sets colour, tag and position anew.
kite::Label* SSIDLayer::nameLabel(size_t index, const std::string& text)
{
    if (index < nameLabels_.size()) {
        if (nameLabels_[index]->getString() != text)
            nameLabels_[index]->setString(text);
        return nameLabels_[index];
    }
    return appendTo(*this, nameLabels_, kite::Label::createWithTTF(text, regularFontPath, nameFontSize));
}

void SSIDLayer::rebuildMarkers()
{
    AppState& state = *AppState::getInstance();
    const kite::Size size = getContentSize();
    // Held to the end of the method, since advance writes to the access points. Leave the loop
    // with break and not with return, or the mutex stays locked.
    lockMutexPolling(state.accessPointMutex);
    records_.clear();
    const float bottom = state.amplitudeBottom;
    const float top = state.amplitudeTop;
    size_t labels = 0;
    std::vector<NameBox> names;
    for (AccessPoint* ap : state.accessPoints) {
        if (!ap || (ap->band == AccessPoint::Band24Ghz && !shows24GHzNetworks_) ||
            (ap->band == AccessPoint::Band5Ghz && !shows5GHzNetworks_))
            continue;
        const std::optional<MarkerShape> shape = markers::shapeOf(*ap, size.width);
        if (!shape)
            continue;
        markers::advance(*ap, frameTime_);
        const float height = markers::levelHeight(ap->animLevelDbm, bottom, top, size.height);
        const kite::Color4B colour = markerColour(*ap, state);
        const kite::Color4F lineColour(colour);
        // The same index serves the node, its tag and the record; they agree because each node is
        // followed by exactly one record.
        const size_t index = records_.size();
        kite::DrawNode* node = markerNode(index);
        // Ends the list here with nodes and records still equal in number.
        if (!node)
            break;
        if (shape->isDome) {
            // A circle centred on the baseline and stretched upwards by height / radius: radius 40
            // and height 100 give a factor of 2.5. Its lower half falls below the layer and is
            // clipped away. A zero radius gets factor 0 instead of a division by zero.
            const float radius = shape->bottomWidth / 2.0f;
            node->drawCircle({shape->x, 0.0f}, radius, 0.0f, domeSegments, false, 1.0f,
                             radius > 0.0f ? height / radius : 0.0f, lineColour);
        } else {
            const float b = shape->bottomWidth / 2.0f;
            const float t = shape->topWidth / 2.0f;
            node->drawLine({shape->x - b, 0.0f}, {shape->x - t, height}, lineColour);
            node->drawLine({shape->x - t, height}, {shape->x + t, height}, lineColour);
            node->drawLine({shape->x + t, height}, {shape->x + b, 0.0f}, lineColour);
        }
        node->setTag(static_cast<int>(index));

        // The length is held to the size of the SSID array, so a larger ssidLength does not read
        // past it. Passing the length also keeps zero bytes within the name.
        MarkerRecord record{ap->bssid,
                            std::string(reinterpret_cast<const char*>(ap->ssid.data()),
                                        std::min<size_t>(ap->ssidLength, ap->ssid.size())),
                            shape->isDome,
                            shape->x,
                            0.0f,
                            height,
                            shape->bottomWidth,
                            shape->topWidth};
        // A hidden network has a marker and a record but no label, so labels can lag behind index.
        // The label's tag is what leads from a name back to its record.
        if (!isHiddenName(record.ssid)) {
            if (kite::Label* label = nameLabel(labels, shownSsid(record.ssid))) {
                ++labels;
                if (label->getTextColor() != colour)
                    label->setTextColor(colour);
                const kite::Size labelSize = label->getContentSize();
                // The name stands on the marker unless it would pass the plot's top. In a plot 200
                // high, a label 20 high over a marker of 150 is centred at 160; over a marker of
                // 190 it is held at 190.
                const float y = size.height <= labelSize.height + height ? size.height - labelSize.height / 2.0f
                                                                         : height + labelSize.height / 2.0f;
                names.push_back({shape->x, y, labelSize.width, labelSize.height});
                label->setTag(static_cast<int>(index));
            }
        }
        records_.push_back(std::move(record));
    }
    // The expanded channel guide's buttons and the read-out keep the names
    // off them.
    const std::vector<NamePlace> places = placeNames(
        names, [&](float left, float right) { return hangingDepth(state, left, right); }, size.height);
    // names and nameLabels_ run in step, because a box is added only when its label exists and is
    // counted.
    for (size_t i = 0; i < names.size(); ++i) {
        nameLabels_[i]->setPosition({names[i].x, places[i].y});
        nameLabels_[i]->setVisible(places[i].shown);
    }
    // Drops what an earlier frame with more markers or names left over, which would otherwise
    // still be drawn.
    trimTo(*this, markerNodes_, records_.size());
    trimTo(*this, nameLabels_, labels);
    state.accessPointMutex.unlock();
}

void SSIDLayer::setReadOut(SpectrumMeasureLayer* readOut) { kite::assignRetained(readOut_, readOut); }

float SSIDLayer::hangingDepth(const AppState& state, float left, float right) const
{
    const kite::Size size = getContentSize();
    float depth = channelGuideDepth(state, size.width, size.height, left, right);
    // The read-out lies over the same plot rectangle, in the same points.
    if (const kite::LayerColor* box = readOut_ ? readOut_->background() : nullptr) {
        // All the room above the box's lower edge counts as taken: in a plot 200 high, a box whose
        // lower edge is at 150 hangs 50 deep. The deeper of guide and box wins.
        const kite::Rect rect = box->getBoundingBox();
        if (rect.getMinX() < right && rect.getMaxX() > left)
            depth = std::max(depth, size.height - rect.getMinY());
    }
    return depth;
}

// Names come first: the marker shapes are tested only when the point is on no visible name, so a
// name lying over several markers picks just its own network. The set drops duplicates and keeps
// the hits in drawing order.
void SSIDLayer::collectCandidates(const kite::Vec2& point)
{
    std::set<size_t> hits;
    for (const kite::Label* label : nameLabels_) {
        if (label->isVisible() && label->getBoundingBox().containsPoint(point) && label->getTag() >= 0)
            hits.insert(static_cast<size_t>(label->getTag()));
    }
    if (hits.empty()) {
        for (size_t i = 0; i < records_.size(); ++i) {
            if (markers::contains(records_[i], point))
                hits.insert(i);
        }
    }
    // Copies and not indexes, because records_ is rebuilt with each visit while a dialog may stay
    // open for many frames.
    candidates_.clear();
    for (size_t i : hits) {
        if (i < records_.size())
            candidates_.push_back(records_[i]);
    }
}

bool SSIDLayer::onTouchBegan(kite::Touch* touch, kite::Event*)
{
    AppState& state = *AppState::getInstance();
    if (getNumberOfRunningActions() > 0 || state.touchActive)
        return false;
    const float slop = touchSlop();
    const kite::Vec2 point = convertToNodeSpace(touch->getLocation());
    const kite::Size size = getContentSize();
    // Grown by the slop on each side: a slop of 5 turns a width of 100 into the span from -5 to
    // 105.
    const kite::Rect grown{-slop, -slop, size.width + 2.0f * slop, size.height + 2.0f * slop};
    if (!grown.containsPoint(point) || !state.spectrumSettings.ssidInfoShown)
        return false;
    collectCandidates(point);
    // A touch on the plot that hits nothing is still answered with true, like one that hits a
    // marker.
    if (candidates_.empty())
        return true;
    if (candidates_.size() == 1) {
        // The target is read under the mutex that choose holds when it sets it. A network already
        // chosen raises no question.
        lockMutexPolling(state.accessPointMutex);
        const bool chosen =
            state.siteEvaluationTarget.isChosen() && state.siteEvaluationTarget.bssid == candidates_.front().bssid;
        state.accessPointMutex.unlock();
        if (chosen)
            return true;
        const std::string ssid = candidates_.front().ssid;
        const std::string name = isHiddenName(ssid) ? LOCALIZE("SSID_LAYER_HIDDEN_SSID") : shownSsid(ssid);
        AlertViewLayer* alert =
            AlertViewLayer::create(LOCALIZE("SSID_LAYER_SELECT_AP_CONFIRM_ALERT_TITLE"),
                                   LOCALIZE_FORMAT("SSID_LAYER_SELECT_AP_CONFIRM_ALERT_MSG", "%s", name.c_str()),
                                   LOCALIZE("ALERTVIEW_CANCEL"), {LOCALIZE("ALERTVIEW_OK")});
        if (alert) {
            // Done only once the new alert exists, so that a failed create leaves the open dialog
            // connected.
            forgetDialogs();
            kite::assignRetained(openAlert_, alert);
            alert->setDelegate(this);
            alert->show();
        }
        return true;
    }
    PickerViewMenu* picker = PickerViewMenu::create();
    if (picker) {
        forgetDialogs();
        kite::assignRetained(openPicker_, picker);
        picker->setDataSource(this);
        picker->setDelegate(this);
        picker->setAnchorPoint({0.5f, 0.5f});
        picker->setIgnoreAnchorPointForPosition(false);
        const kite::Rect box = getBoundingBox();
        MenuController::getInstance()->addMenuAtPoint(picker, {box.getMidX(), box.getMidY()});
    }
    return true;
}

// Row 0 is a heading, so row r stands for candidate r - 1. titleForRow and pickerViewMenuDidClose
// rely on the same shift.
int SSIDLayer::numberOfRowsInComponent(int) { return 1 + static_cast<int>(candidates_.size()); }

std::string SSIDLayer::candidateTitle(const MarkerRecord& record)
{
    const std::string text =
        isHiddenName(record.ssid) ? accesspoint_texts::bracketedBssid(record.bssid) : shownSsid(record.ssid);
    // Counted in characters and not in bytes, so the cut never splits one. 25 characters stay
    // whole; 26 become 11 + 3 dots + 11 = 25.
    const size_t length = utf8Length(text);
    if (length < longTitle)
        return text;
    return utf8Substring(text, 0, keptEnds) + "..." + utf8Substring(text, length - keptEnds, keptEnds);
}

std::string SSIDLayer::titleForRow(int, int row)
{
    if (row == 0)
        return LOCALIZE("SSID_LAYER_SELECT_AP_SECTION");
    if (row < 0 || static_cast<size_t>(row) > candidates_.size())
        return "UNKNOWN";
    return candidateTitle(candidates_[static_cast<size_t>(row) - 1]);
}

void SSIDLayer::pickerViewMenuDidClose(PickerViewMenu* picker)
{
    // Read before the reference is released, which may be the last one to the picker.
    const std::vector<int> rows = picker ? picker->getSelectedRows() : std::vector<int>{};
    if (picker == openPicker_)
        kite::releaseAndClear(openPicker_);
    // No selection, the heading row or a row past the candidates chooses nothing.
    if (rows.empty() || rows.front() < 1 || static_cast<size_t>(rows.front()) > candidates_.size())
        return;
    choose(candidates_[static_cast<size_t>(rows.front()) - 1]);
}

void SSIDLayer::alertViewButtonClicked(AlertViewLayer* alert, int buttonIndex)
{
    if (alert == openAlert_)
        kite::releaseAndClear(openAlert_);
    // Only button 0 confirms; another index leaves the target as it was. The alert is opened for a
    // single candidate, hence the front.
    if (buttonIndex == 0 && !candidates_.empty())
        choose(candidates_.front());
}

void SSIDLayer::choose(const MarkerRecord& record)
{
    AppState& state = *AppState::getInstance();
    lockMutexPolling(state.accessPointMutex);
    // Passes the raw SSID bytes and not the displayed text, which may differ from them.
    state.chooseNetwork(static_cast<uint8_t>(state.spectrumSettings.band), record.bssid,
                        reinterpret_cast<const uint8_t*>(record.ssid.data()), record.ssid.size());
    state.accessPointMutex.unlock();
}
