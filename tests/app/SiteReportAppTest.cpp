// The road of a site report through the whole application: the program
// launched on a headless window over a USB stack, its connection, USB I/O
// and monitor threads running, frames drawn by the test; the account menu's
// Generate, the main scene's sequence and the preview's Save end in a PDF in
// the data folder.
#include "2d/Label.h"
#include "AppDelegate.h"
#include "base/Director.h"
#include "controller/AccessoryCommunicationDelegate.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/scene/main/MainScene.h"

#include "AppDelegateTestSupport.h"
#include "controller/ControllerHarness.h"
#include "controller/MeasurementTestSupport.h"
#include "ui/report/ReportRoad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using report_test::pdfText;

constexpr uint8_t settingsCode = 2;
constexpr uint8_t discoverCode = 3;
constexpr uint8_t streamControlCode = 6;
constexpr uint8_t sweepCode = 5;
constexpr uint8_t ssidCode = 7;

// The networks the instrument hears; the report is on the busy channel 6.
const std::vector<std::vector<uint8_t>> heardNetworks{
    sondu2NetworkRecord(1, "Lobby", -62), sondu2NetworkRecord(6, "Office", -55), sondu2NetworkRecord(11, "Lab", -70)};
constexpr std::array<uint8_t, 6> officeBssid{0x10, 0x20, 0x30, 0x40, 0x50, 6};

// A dual-band family-7 analyzer behind the USB seam that answers each
// command as it is written: its discover reply, the settings and stream
// acknowledgements, and a scan that finds heardNetworks at once. Once asked
// for sweeps it streams them until another command comes; the test gives
// each sweep, one read each.
struct ScanningAnalyzer {
    ScanningAnalyzer()
    {
        std::vector<unsigned char> scan{0xAA, 0xE1, 0x00, 0x00};
        const std::vector<uint8_t> found = ssidPacket(heardNetworks).bytes;
        scan.insert(scan.end(), found.begin(), found.end());
        answers = {{discoverCode, dualBandDiscoverReply()},
                   {settingsCode, settingsAck},
                   {streamControlCode, streamControlAck},
                   {ssidCode, scan}};
        instrument->onWrite = [this](ScriptedInstrument& s, const unsigned char* bytes, int length) {
            if (length < 3)
                return;
            sweeping = bytes[2] == sweepCode;
            if (auto found = answers.find(bytes[2]); found != answers.end())
                s.reads.push_back({UsbSuccess, found->second});
        };
    }

    // One more sweep while streaming, unless two wait to be read already.
    void offerSweep()
    {
        const bool room = instrument->with([&] { return sweeping && instrument->reads.size() < 2; });
        if (room)
            instrument->queueRead(UsbSuccess, sondu2SweepPacket(sweeps++).bytes);
    }

    std::map<uint8_t, std::vector<unsigned char>> answers;
    std::shared_ptr<ScriptedInstrument> instrument = instrumentWithProduct(7);
    UsbDeviceContext usb{
        std::make_unique<ScriptedBackend>(std::vector<std::shared_ptr<ScriptedInstrument>>{instrument})};
    bool sweeping = false; // under the instrument's lock
    size_t sweeps = 0;
};

// Every label text below the node, depth first.
void collectTexts(const kite::Node& node, std::vector<std::string>& texts)
{
    for (const kite::Node* child : node.getChildren()) {
        if (const auto* label = dynamic_cast<const kite::Label*>(child))
            texts.push_back(label->getString());
        collectTexts(*child, texts);
    }
}

class SiteReportAppTest : public ::testing::Test {
protected:
    bool launch(UsbDeviceContext& usb)
    {
        AppDelegate::Seams seams;
        seams.createView = [](const std::string&, const kite::Rect& frame, float, bool) -> kite::GLView* {
            return HeadlessView::create(frame.size.width, frame.size.height);
        };
        seams.usb = &usb;
        seams.closeView = [](kite::GLView* view) { static_cast<HeadlessView*>(view)->requestClose(); };
        app.emplace(std::move(seams));
        app->initContextAttributes();
        if (!app->applicationDidFinishLaunching())
            return false;
        // The first frame enters the main scene; then the settings a person
        // would choose: the spectrum of 2.4 GHz with its networks listed.
        frame();
        state().commonSettings.displayMode = DisplayMode::spectrum;
        state().spectrumSettings.band = SpectrumBand::Ghz2p4;
        state().spectrumSettings.ssidScanOn = 1;
        state().spectrumSettings.ssidScanOff = 0;
        state().accountName = "Clinic";
        return scene() != nullptr;
    }

    void TearDown() override
    {
        if (app && kite::Director::getInstance()->getOpenGLView()) {
            // The menus go with a frame of this renderer, whose render
            // queues their clipping holds.
            MenuController::getInstance()->removeAllMenus();
            frame();
            kite::Director::getInstance()->end();
            kite::Director::getInstance()->mainLoop();
        }
        app.reset();
        state().demoSettings.demoActive = 0;
        state().siteEvaluationTarget = SiteEvaluationTarget{};
        state().accountName.clear();
    }

    static void frame() { kite::Director::getInstance()->mainLoop(); }
    static AppState& state() { return *AppState::getInstance(); }
    static MainScene* scene() { return dynamic_cast<MainScene*>(kite::Director::getInstance()->getRunningScene()); }

    // Draws frames, doing `between` before each, until the condition holds;
    // false after a minute without it.
    static bool framesUntil(const std::function<bool()>& condition, const std::function<void()>& between = {})
    {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > bound)
                return false;
            if (between)
                between();
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Whether the network is listed (and, when asked, graded).
    static bool listed(const std::array<uint8_t, 6>& bssid, bool graded)
    {
        std::lock_guard lock(state().accessPointMutex);
        for (const AccessPoint* ap : state().accessPoints)
            if (ap && ap->bssid == bssid)
                return !graded || ap->analyzed;
        return false;
    }

    // Generate in the account menu, once the network is chosen there, and
    // the frames of the main scene's sequence until its preview shows.
    SiteEvaluationPreview* generate(const std::array<uint8_t, 6>& bssid)
    {
        AccountMenu* menu = report_test::chooseInAccountMenu(bssid);
        EXPECT_NE(menu, nullptr) << "not among the account menu's networks: " << networksHeld();
        if (!menu)
            return nullptr;
        menu->generateReport();
        if (!framesUntil([] { return scene()->siteEvaluationPreview() != nullptr; }))
            return nullptr;
        return scene()->siteEvaluationPreview();
    }

    // Save on the preview: the report it wrote, once the screenshot the
    // sequence took is on disk (a headless window draws no pixels, so a
    // picture of its size stands in when the claimed file stays empty).
    std::string save(SiteEvaluationPreview& preview)
    {
        const SiteEvaluationData report = preview.reportData();
        std::error_code noFile;
        if (std::filesystem::file_size(report.screenshotPath, noFile) == 0 || noFile) {
            EXPECT_TRUE(report_test::makeScreenshotStandIn(report.screenshotPath));
        }
        report_test::pressSave(preview);
        EXPECT_EQ(scene()->siteEvaluationPreview(), nullptr) << "a saved preview closes";
        EXPECT_FALSE(std::filesystem::exists(report.screenshotPath)) << "closing deletes the screenshot";
        return report.reportPath;
    }

    // What the list and the band hold, for a failure's message.
    static std::string networksHeld()
    {
        std::string text = std::to_string(state().bandData(SpectrumBand::Ghz2p4).sweeps.size()) + " sweeps held;";
        std::lock_guard lock(state().accessPointMutex);
        for (const AccessPoint* ap : state().accessPoints)
            text += " channel " + std::to_string(ap->channel) + " band " + std::to_string(ap->band) +
                    (ap->analyzed ? " graded" : " ungraded");
        return text;
    }

    std::vector<std::string> alertTexts() const
    {
        std::vector<std::string> texts;
        for (const kite::Node* child : scene()->getChildren())
            if (dynamic_cast<const AlertViewLayer*>(child))
                collectTexts(*child, texts);
        return texts;
    }

    ScratchHome home;
    // The USB stacks outlive the application's I/O thread.
    ScanningAnalyzer analyzer;
    UsbDeviceContext emptyUsb{std::make_unique<EmptyUsbBackend>()};
    std::optional<AppDelegate> app;
};

TEST_F(SiteReportAppTest, AnInstrumentsGradedNetworkGoesFromGenerateToAPdfInTheDataFolder)
{
    ASSERT_TRUE(launch(analyzer.usb));
    // The link starts a second after the launch, scans, then sweeps until
    // the analysis has graded the network.
    ASSERT_TRUE(framesUntil([] { return state().deviceConnected.load() && listed(officeBssid, true); },
                            [&] { analyzer.offerSweep(); }))
        << analyzer.sweeps << " sweeps given; " << networksHeld();

    SiteEvaluationPreview* preview = generate(officeBssid);
    ASSERT_NE(preview, nullptr);
    const SiteEvaluationData report = preview->reportData();
    EXPECT_EQ(report.internalHardware, 0);
    EXPECT_EQ(report.analysed, 1);
    EXPECT_EQ(report.channel, 6);
    EXPECT_EQ(report.band, SiteEvaluationData::band24GHz);
    EXPECT_EQ(report.reportPath.rfind(scene()->reportFolder() + "Clinic_Office_2p4GHz_", 0), 0u) << report.reportPath;

    const std::string pdf = save(*preview);
    ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf;
    report_test::expectOneLetterPage(pdf);
    const std::string text = pdfText(pdf);
    for (const char* expected : {"Network: Office [10:20:30:40:50:06]", "Signal (RSSI): -55.0 dBm", "Band: 2.4 GHz",
                                 "Max Data Rate: 54.0 Mbps", "Account: Clinic"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("Figures marked with an asterisk"), std::string::npos) << text;
}

// Without an instrument the internal-hardware demo hears the computer's own
// Wi-Fi: its networks come through the controller's merge of a scan, and
// no spectrum grades them. The report is made at once and says it is
// simulated.
TEST_F(SiteReportAppTest, TheInternalHardwareDemoGivesASimulatedReportOfAnUngradedNetwork)
{
    ASSERT_TRUE(launch(emptyUsb));
    state().demoSettings.demoActive = 1;
    // The demo restarts as the internal hardware, a family-10 model, and
    // streams again before the scan's networks come.
    ASSERT_TRUE(framesUntil([&] {
        return state().demoSettings.demoModel == 5 && state().hardware.product == 10 &&
               isStreamingOrLater(app->communicationDelegate->getConnectionState());
    }));
    // The monitor reads the restarted history, which clears the list.
    const uint64_t ticks = app->monitorTickCount();
    ASSERT_TRUE(framesUntil([&] { return app->monitorTickCount() >= ticks + 3; }));
    std::vector<AccessPoint*> scanned;
    for (const std::vector<uint8_t>& record : heardNetworks) {
        auto* ap = new AccessPoint;
        ap->bssid = {record[4], record[5], record[6], record[7], record[8], record[9]};
        ap->band = AccessPoint::Band24Ghz;
        ap->channel = record[1];
        ap->ssidLength = record[12];
        std::copy(record.begin() + 13, record.begin() + 13 + record[12], ap->ssid.begin());
        ap->levelDbm = -55.0f;
        scanned.push_back(ap);
    }
    app->communicationDelegate->updateAccessPoints(&scanned);
    ASSERT_TRUE(listed(officeBssid, false)) << networksHeld();

    SiteEvaluationPreview* preview = generate(officeBssid);
    ASSERT_NE(preview, nullptr) << "alerts: " << ::testing::PrintToString(alertTexts());
    EXPECT_EQ(preview->reportData().internalHardware, 1);
    EXPECT_EQ(preview->reportData().analysed, 0);
    const std::string pdf = save(*preview);
    ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf;
    report_test::expectOneLetterPage(pdf);
    const std::string text = pdfText(pdf);
    for (const char* expected : {"Network: Office [10:20:30:40:50:06]", "--*", "Figures marked with an asterisk"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(SiteReportAppTest, ThePlainDemoStopsGenerateAtItsFirstAlert)
{
    ASSERT_TRUE(launch(emptyUsb));
    ASSERT_EQ(state().demoSettings.demoActive, 0);
    AccountMenu* menu = AccountMenu::create();
    ASSERT_NE(menu, nullptr);
    MenuController::getInstance()->addMenu(menu, kite::Rect::ZERO);
    menu->generateReport();
    ASSERT_TRUE(framesUntil([&] { return !alertTexts().empty(); }));
    const std::vector<std::string> texts = alertTexts();
    for (const char* key : {"ACCOUNT_MENU_INTERNAL_HDWR_ALERT_TITLE", "ACCOUNT_MENU_INTERNAL_HDWR_ALERT_MSG"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), localize(key)), texts.end())
            << key << ": " << ::testing::PrintToString(texts);
    // The sequence's two seconds pass without a preview.
    const auto after = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    framesUntil([&] { return std::chrono::steady_clock::now() > after; });
    EXPECT_EQ(scene()->siteEvaluationPreview(), nullptr);
}

} // namespace
