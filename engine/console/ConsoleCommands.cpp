// The console's built-in commands. Those that read or change engine state
// run on the main thread (postWork, postReply); the rest on the network
// thread.
#include "console/Console.h"

#include "2d/Scene.h"
#include "base/Configuration.h"
#include "base/Director.h"
#include "base/StringUtils.h"
#include "console/ConsoleSession.h"
#include "console/ConsoleUpload.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/TextureCache.h"

#include <charconv>

namespace kite {

namespace {

constexpr const char* kVersion = "kite-1.0";

// One row for a top-level command. With a null handler the loop in registerCommands sets no
// callback, so text that names no sub-command does nothing, though dispatch still answers help.
struct Registration {
    const char* name;
    const char* help;
    void (Console::*handler)(int, const std::string&);
};

// One row for a sub-command: command is the word of the parent it hangs under, name the word that
// selects it there. An empty name is selected by empty arguments.
struct SubRegistration {
    const char* command;
    const char* name;
    const char* help;
    void (Console::*handler)(int, const std::string&);
};

const char* onOff(bool on)
{
    return on ? "on" : "off";
}

const char* projectionName(Director::Projection projection)
{
    // There is no default case, so a compiler that checks switches can point out an enumerator
    // added later; the return after the switch catches a value outside the enumerators.
    switch (projection) {
    case Director::Projection::_2D:
        return "2d";
    case Director::Projection::_3D:
        return "3d";
    case Director::Projection::CUSTOM:
        return "custom";
    }
    return "unknown";
}

// A canvas no larger than a window can be, fitted by one of the policies
// (UNSET names none).
bool isUsableResolution(int width, int height, int policy)
{
    // Zero passes and a negative side fails. The policy has to be within its bounds because
    // commandResolution casts the number to ResolutionPolicy afterwards.
    const auto usable = [](int side) { return side >= 0 && static_cast<float>(side) <= kMaxWindowSide; };
    return usable(width) && usable(height) && policy >= static_cast<int>(ResolutionPolicy::EXACT_FIT) &&
           policy <= static_cast<int>(ResolutionPolicy::FIXED_WIDTH);
}

// Handed to postReply by commandResolutionSubCommandEmpty. Without a view the design size, policy
// and visible rectangle fall back to defaults, so the report keeps its shape. The casts cut
// fractions off: 1136.8 prints as 1136.
std::string windowReport()
{
    Director* director = Director::getInstance();
    const Size points = director->getWindowSize();
    const Size pixels = director->getWindowSizeInPixels();
    const GLView* view = director->getOpenGLView();
    const Size design = view ? view->getDesignResolutionSize() : Size();
    const int policy = view ? static_cast<int>(view->getResolutionPolicy()) : 0;
    const Rect visible = view ? view->getVisibleRect() : Rect();
    return StringUtils::format("Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                               "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                               static_cast<int>(points.width), static_cast<int>(points.height),
                               static_cast<int>(pixels.width), static_cast<int>(pixels.height),
                               static_cast<int>(design.width), static_cast<int>(design.height), policy,
                               static_cast<int>(visible.origin.x), static_cast<int>(visible.origin.y),
                               static_cast<int>(visible.size.width), static_cast<int>(visible.size.height));
}

// Builds the whole report as one string for postReply. A list with no entries still prints its
// heading, and each cache entry takes one line, such as "a.png -> res/a.png".
std::string fileUtilsReport()
{
    FileUtils* files = FileUtils::getInstance();
    std::string text = "\nSearch Paths:\n";
    for (const std::string& path : files->getSearchPaths()) {
        text += path + "\n";
    }
    text += "\nResolution Order:\n";
    for (const std::string& order : files->getSearchResolutionsOrder()) {
        text += order + "\n";
    }
    text += "\nWritable Path:\n" + files->getWritablePath() + "\n";
    text += "\nFull Path Cache:\n";
    for (const auto& [name, path] : files->getFullPathCache()) {
        text += name + " -> " + path + "\n";
    }
    return text;
}

// Adds one line for each node, parent before children, with as many hyphens as its depth, and
// returns how many nodes it described, itself included. A root with two children, one of which has
// a child of its own, gives 1 + 2 + 1 = 4. The recursion goes as deep as the tree, and node must
// not be null.
int describeTree(const Node* node, int depth, std::string* text)
{
    text->append(static_cast<size_t>(depth), '-');
    // Appended piece by piece: GCC 12 warns of a bogus overlap (-Wrestrict)
    // in a literal plus a temporary string once this is inlined.
    text->append(" ").append(node->getDescription()).append("\n");
    int count = 1;
    for (const Node* child : node->getChildren()) {
        count += describeTree(child, depth + 1, text);
    }
    return count;
}

std::string sceneGraphReport()
{
    std::string text = "\n";
    int total = 0;
    // With no running scene the tree is left out and the total stays 0.
    if (const Node* scene = Director::getInstance()->getRunningScene()) {
        total = describeTree(scene, 0, &text);
    }
    return text + StringUtils::format("Total Nodes: %d\n", total);
}

} // namespace

void Console::registerCommands()
{
    // Of the rows with nullptr, director and touch act only through their sub-commands, while
    // upload gets its callback after the loop.
    static const Registration kCommands[] = {
        {"allocator", "Display allocator diagnostics for all allocators. Args: [-h | help | ]",
         &Console::commandAllocator},
        {"config", "Print the Configuration object. Args: [-h | help | ]", &Console::commandConfig},
        {"debugmsg", "Whether or not to forward the debug messages on the console. Args: [-h | help | on | off | ]",
         &Console::commandDebugmsg},
        {"director", "director commands, type -h or [director help] to list supported directives", nullptr},
        {"exit", "Close connection to the console. Args: [-h | help | ]", &Console::commandExit},
        {"fileutils", "Flush or print the FileUtils info. Args: [-h | help | flush | ]", &Console::commandFileutils},
        {"fps", "Turn on / off the FPS. Args: [-h | help | on | off | ]", &Console::commandFps},
        {"help", "Print this message. Args: [ ]", &Console::commandHelp},
        {"projection", "Change or print the current projection. Args: [-h | help | 2d | 3d | ]",
         &Console::commandProjection},
        {"resolution", "Change or print the window resolution. Args: [-h | help | width height resolution_policy | ]",
         &Console::commandResolution},
        {"scenegraph", "Print the scene graph", &Console::commandScenegraph},
        {"texture", "Flush or print the TextureCache info. Args: [-h | help | flush | ] ", &Console::commandTextures},
        {"touch", "simulate touch event via console, type -h or [touch help] to list supported directives", nullptr},
        {"upload", "upload file. Args: [filename base64_encoded_data]", nullptr},
        {"version", "print version string ", &Console::commandVersion},
    };

    // Each row names a parent from kCommands. The empty name under resolution makes dispatch
    // choose the report when there are no arguments, while the arguments "960 640 1" give the key
    // "960", match no row and fall through to commandResolution. The on and off rows share a
    // handler, which can tell them apart because dispatch passes on the sub-command's own word
    // too.
    static const SubRegistration kSubCommands[] = {
        {"debugmsg", "on", "enable debug logging", &Console::commandDebugmsgSubCommandOnOff},
        {"debugmsg", "off", "disable debug logging", &Console::commandDebugmsgSubCommandOnOff},
        {"director", "pause", "pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption",
         &Console::commandDirectorSubCommandPause},
        {"director", "resume", "resume all scheduled timers", &Console::commandDirectorSubCommandResume},
        {"director", "stop", "Stops the animation. Nothing will be drawn.", &Console::commandDirectorSubCommandStop},
        {"director", "start",
         "Restart the animation again, Call this function only if [director stop] was called earlier",
         &Console::commandDirectorSubCommandStart},
        {"director", "end", "exit this app.", &Console::commandDirectorSubCommandEnd},
        {"fileutils", "flush", "Purges the file searching cache.", &Console::commandFileutilsSubCommandFlush},
        {"fps", "on", "Display the FPS on the bottom-left corner.", &Console::commandFpsSubCommandOnOff},
        {"fps", "off", "Hide the FPS on the bottom-left corner.", &Console::commandFpsSubCommandOnOff},
        {"projection", "2d", "sets a 2D projection (orthogonal projection).", &Console::commandProjectionSubCommand2d},
        {"projection", "3d", "sets a 3D projection with a fovy=60, znear=0.5f and zfar=1500.",
         &Console::commandProjectionSubCommand3d},
        {"resolution", "", "", &Console::commandResolutionSubCommandEmpty},
        {"texture", "flush", "Purges the dictionary of loaded textures.", &Console::commandTexturesSubCommandFlush},
        {"touch", "tap", "touch tap x y: simulate touch tap at (x,y).", &Console::commandTouchSubCommandTap},
        {"touch", "swipe", "touch swipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).",
         &Console::commandTouchSubCommandSwipe},
    };

    for (const Registration& entry : kCommands) {
        Command command(entry.name, entry.help);
        if (entry.handler) {
            // The callback keeps this, so neither the stored command nor a copy of it may run once
            // the console is gone.
            command.setCallback([this, handler = entry.handler](int descriptor, const std::string& arguments) {
                (this->*handler)(descriptor, arguments);
            });
        }
        addCommand(command);
    }
    // commandUpload takes only the descriptor and so does not fit the handler type of the table.
    // This has to follow the loop, which adds the command that findCommand looks up here.
    findCommand("upload")->setCallback([this](int descriptor, const std::string&) { commandUpload(descriptor); });
    for (const SubRegistration& entry : kSubCommands) {
        addSubCommand(entry.command,
                      Command(entry.name, entry.help,
                              [this, handler = entry.handler](int descriptor, const std::string& arguments) {
                                  (this->*handler)(descriptor, arguments);
                              }));
    }
}

void Console::commandAllocator(int descriptor, const std::string&)
{
    // Answered straight from the calling thread: the text is fixed and nothing of the engine is
    // read.
    Utility::sendFormatted(descriptor, "%s\n",
                           "allocator diagnostics not available. KITE_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 "
                           "in kiteConfig");
}

void Console::commandConfig(int descriptor, const std::string&)
{
    // The handler sends nothing itself: it gives postReply a function that returns the text, and
    // the Configuration is fetched only when that function runs.
    postReply(descriptor, [] { return Configuration::getInstance()->getInfo(); });
}

void Console::commandDebugmsg(int descriptor, const std::string&)
{
    // The flag is the console's own, not engine state, so the answer needs no trip through the
    // main thread.
    Utility::sendFormatted(descriptor, "Debug message is: %s\n", onOff(_forwardLog));
}

void Console::commandDebugmsgSubCommandOnOff(int, const std::string& arguments)
{
    _forwardLog = arguments == "on";
}

void Console::commandDirectorSubCommandPause(int, const std::string&)
{
    // Like the other director handlers, this one posts work that returns no text, so it has no use
    // for the descriptor. The lambda captures nothing and fetches the Director when it runs.
    postWork([] { Director::getInstance()->pause(); });
}

void Console::commandDirectorSubCommandResume(int, const std::string&)
{
    postWork([] { Director::getInstance()->resume(); });
}

void Console::commandDirectorSubCommandStop(int, const std::string&)
{
    postWork([] { Director::getInstance()->stopAnimation(); });
}

void Console::commandDirectorSubCommandStart(int, const std::string&)
{
    postWork([] { Director::getInstance()->startAnimation(); });
}

void Console::commandDirectorSubCommandEnd(int, const std::string&)
{
    postWork([] { Director::getInstance()->end(); });
}

void Console::commandExit(int, const std::string&)
{
    // Only sets a flag on the session being served; the socket is not closed here. Without a
    // session the command does nothing.
    if (_serving) {
        _serving->left = true;
    }
}

void Console::commandFileutils(int descriptor, const std::string&)
{
    postReply(descriptor, fileUtilsReport);
}

void Console::commandFileutilsSubCommandFlush(int, const std::string&)
{
    FileUtils::getInstance()->purgeCachedEntries();
}

// The display-stats flag belongs to the main thread: it is read there.
void Console::commandFps(int descriptor, const std::string&)
{
    postReply(descriptor,
              [] { return StringUtils::format("FPS is: %s\n", onOff(Director::getInstance()->isDisplayStats())); });
}

void Console::commandFpsSubCommandOnOff(int, const std::string& arguments)
{
    // Worked out before posting and captured by value: arguments is a reference that may no longer
    // be valid when the main thread runs the lambda.
    const bool on = arguments == "on";
    postWork([on] { Director::getInstance()->setDisplayStats(on); });
}

void Console::commandHelp(int descriptor, const std::string&)
{
    // The list comes from the console's own table, so it is printed at once instead of being
    // posted.
    printCommandList(descriptor, _commands, "\nAvailable commands:\n");
}

void Console::commandProjection(int descriptor, const std::string&)
{
    // The reply shows the projection as it is when the lambda runs, not as it was when the command
    // was read.
    postReply(descriptor, [] {
        return StringUtils::format("Current projection: %s\n",
                                   projectionName(Director::getInstance()->getProjection()));
    });
}

void Console::commandProjectionSubCommand2d(int, const std::string&)
{
    postWork([] { Director::getInstance()->setProjection(Director::Projection::_2D); });
}

void Console::commandProjectionSubCommand3d(int, const std::string&)
{
    postWork([] { Director::getInstance()->setProjection(Director::Projection::_3D); });
}

// A missing number is 0, and so is every one after it; a zero width or
// height leaves the view as it is. A word that is not a whole number within
// int is an error, not a 0.
void Console::commandResolution(int descriptor, const std::string& arguments)
{
    // Only the first three words count and a fourth is ignored. "960 640 1" gives 960, 640 and
    // policy 1; "960" alone gives 960, 0 and policy 0.
    const std::vector<std::string> words = Utility::split(arguments, ' ');
    int values[3] = {};
    bool readable = true;
    for (size_t i = 0; i < std::size(values) && i < words.size(); ++i) {
        const std::string& word = words[i];
        // from_chars stops at the first character it cannot use, so end must be the end of the
        // word: "12px" reads 12 but leaves "px" and is refused. A number too large for int sets
        // error, and so does a leading plus sign.
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), values[i]);
        // Once false, readable stays false, so a good later word cannot make up for a bad earlier
        // one.
        readable = readable && !word.empty() && error == std::errc() && end == word.data() + word.size();
    }
    // Refused before anything is posted, so bad input gets its message from this thread and does
    // not reach the view.
    if (!readable || !isUsableResolution(values[0], values[1], values[2])) {
        Utility::sendFormatted(descriptor, "%s", "resolution: invalid arguments.\n");
        return;
    }
    // The numbers are copied into the lambda because the array ends with this call. The view is
    // looked up when the lambda runs, and without one the request has no effect.
    postWork([width = values[0], height = values[1], policy = values[2]] {
        if (GLView* view = Director::getInstance()->getOpenGLView()) {
            view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                          static_cast<ResolutionPolicy>(policy));
        }
    });
}

void Console::commandResolutionSubCommandEmpty(int descriptor, const std::string&)
{
    // windowReport is handed over uncalled: calling it here would read the Director and the view
    // on this thread.
    postReply(descriptor, windowReport);
}

void Console::commandScenegraph(int descriptor, const std::string&)
{
    // The walk over the nodes is part of the posted function, so the main thread is not changing
    // the tree while it is read.
    postReply(descriptor, sceneGraphReport);
}

void Console::commandTextures(int descriptor, const std::string&)
{
    postReply(descriptor, [] {
        // Without a texture cache the reply is an empty string.
        const TextureCache* cache = Director::getInstance()->getTextureCache();
        return cache ? cache->dumpDebugInfo() : std::string();
    });
}

void Console::commandTexturesSubCommandFlush(int, const std::string&)
{
    // The cache is looked up and tested inside the lambda, since what matters is whether it exists
    // when the work runs.
    postWork([] {
        if (TextureCache* cache = Director::getInstance()->getTextureCache()) {
            cache->removeAllTextures();
        }
    });
}

// The transfer takes the client's input after the line (the network thread
// feeds it), then the line's other commands run.
void Console::commandUpload(int)
{
    // Without a session being served there is no input to redirect, so nothing is set up.
    if (_serving) {
        // The upload object is in place before reading switches to Upload, so the session does not
        // enter that mode without something to feed. It replaces whatever upload held before.
        _serving->upload = std::make_unique<ConsoleUpload>(_uploadFolder);
        _serving->reading = ConsoleSession::Reading::Upload;
    }
}

void Console::commandVersion(int descriptor, const std::string&)
{
    // The version is a constant, so it is answered at once without posting.
    Utility::sendFormatted(descriptor, "%s\n", kVersion);
}

} // namespace kite
