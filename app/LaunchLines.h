#pragma once

#include <string>
#include <vector>

// What the launch says on standard error and on the on-screen log, each
// line written once: its key and the English text en.json holds for it,
// which is also the log's line and the screen's when the localisation file
// is damaged (the launch says so itself). Every argument is a text (paths,
// reasons, counts), each taken by a "%s".
struct LaunchLine {
    const char* key;
    const char* english;
};

namespace launch_lines {

inline constexpr LaunchLine alreadyRunning{
    "ALREADY_RUNNING_MSG", "Morvane Scout is already running on the files in %s. This window changes nothing and "
                           "closes by itself: use the window already open."};
inline constexpr LaunchLine viewsWithoutHistory{
    "LAUNCH_VIEWS_WITHOUT_HISTORY_MSG", "The views stay blank, though the analyzer runs: the views are drawn from "
                                        "the history, which this session cannot keep"};
inline constexpr LaunchLine lockUnavailable{
    "LAUNCH_LOCK_UNAVAILABLE_MSG", "The program's lock cannot be taken (%s): this session records no history and "
                                   "changes none of the files beside it"};
inline constexpr LaunchLine folderNotWritable{"LAUNCH_FOLDER_NOT_WRITABLE_MSG",
                                              "The folder %s cannot be written (%s): this session records no history"};
inline constexpr LaunchLine folderMissing{"LAUNCH_FOLDER_MISSING_MSG",
                                          "The folder %s is missing (%s): this session records no history"};
inline constexpr LaunchLine folderLinkDangling{
    "LAUNCH_FOLDER_LINK_DANGLING_MSG",
    "The folder %s is missing: it is a link to %s, which does not exist; this session records no history"};
inline constexpr LaunchLine markObstructed{
    "LAUNCH_MARK_OBSTRUCTED_MSG", "The clean-shutdown mark %s cannot be removed (%s): remove what stands at its "
                                  "name; this session records no history"};
inline constexpr LaunchLine settingsTrouble{"LAUNCH_SETTINGS_TROUBLE_MSG", "The settings file %s"};
inline constexpr LaunchLine historyNotCreated{
    "LAUNCH_HISTORY_NOT_CREATED_MSG", "Could not create the history database %s: %s; this session records no history"};
inline constexpr LaunchLine crashKept{
    "LAUNCH_CRASH_KEPT_MSG",
    "The previous session did not end cleanly; its %s recorded events are kept in the capture %s"};
// A save the end of the previous session cut short (the display went away
// while it ran): the capture's name.
inline constexpr LaunchLine saveCutShort{
    "LAUNCH_SAVE_CUT_SHORT_MSG",
    "The capture %s was still being saved when the display went away, and the save could not finish before the "
    "program ended: nothing was saved under that name. Save it again from the history menu"};
inline constexpr LaunchLine crashLogNotMoved{"LAUNCH_CRASH_LOG_NOT_MOVED_MSG",
                                             "A log file of that capture could not be moved beside it: %s"};
inline constexpr LaunchLine crashUnchangeable{
    "LAUNCH_CRASH_UNCHANGEABLE_MSG", "The previous session did not end cleanly, but %s: its recording stays in "
                                     "place in %s and this session records no history"};
inline constexpr LaunchLine historyUnreadable{
    "LAUNCH_HISTORY_UNREADABLE_MSG", "The previous session did not end cleanly, but its history %s cannot be read "
                                     "(%s): it stays in place for the next launch and this session records no history"};
inline constexpr LaunchLine crashNotMoved{
    "LAUNCH_CRASH_NOT_MOVED_MSG", "The previous session did not end cleanly and its history %s holds %s recorded "
                                  "events, but it cannot be moved to %s (%s); it is left in place and this session "
                                  "records no history"};
inline constexpr LaunchLine resourcesMissing{"LAUNCH_RESOURCES_MISSING_MSG",
                                             "Missing resources: %s not found in %s (%s of %s missing, the first %s)"};
inline constexpr LaunchLine resourcesDamaged{"LAUNCH_RESOURCES_DAMAGED_MSG", "Damaged resources: %s in %s: %s"};
// Where the resources were looked for, said with the lines above or in
// their place when there is no resource folder at all.
inline constexpr LaunchLine resourcesReadFrom{
    "LAUNCH_RESOURCES_READ_FROM_MSG",
    "The resources are read from %s, the first folder found of %s (the program's own res folder) and %s (the "
    "installed share folder); MORVANE_SCOUT_RESOURCES, which may name another folder, is not set"};
inline constexpr LaunchLine resourcesReadFromNamed{
    "LAUNCH_RESOURCES_READ_FROM_NAMED_MSG", "The resources are read from %s, the folder MORVANE_SCOUT_RESOURCES names"};
inline constexpr LaunchLine resourceFolderMissing{
    "LAUNCH_RESOURCE_FOLDER_MISSING_MSG",
    "No resource folder was found, so the window has no texts, fonts or images. The program looked in %s (its own "
    "res folder) and in %s (the installed share folder); MORVANE_SCOUT_RESOURCES, which may name another folder, is "
    "not set"};
inline constexpr LaunchLine resourceFolderNamedMissing{
    "LAUNCH_RESOURCE_FOLDER_NAMED_MISSING_MSG",
    "The resource folder %s that MORVANE_SCOUT_RESOURCES names does not exist, so the window has no texts, fonts or "
    "images. Without the variable the program looks in %s (its own res folder) and in %s (the installed share "
    "folder)"};
inline constexpr LaunchLine shaderCacheOff{
    "LAUNCH_SHADER_CACHE_OFF_MSG",
    "The cache folder %s has only %s KB free: the GL shader cache is off for this session"};
// The views are drawn from the history, so they stop with it: said as the
// launch's viewsWithoutHistory says it.
inline constexpr LaunchLine historyFolderGone{
    "HISTORY_FOLDER_GONE_MSG",
    "The folder %s of this session's history was removed or moved away: this session stops recording and writes "
    "nothing where it was. The views stop too, though the analyzer runs: they are drawn from the history; restart the "
    "program to bring them back"};

// The kinds of resources the resource lines name, said in the line's
// language too.
inline constexpr LaunchLine resourceDemoPacketFiles{"LAUNCH_RESOURCE_DEMO_PACKET_FILES", "demo packet files"};
inline constexpr LaunchLine resourceLocalisationFiles{"LAUNCH_RESOURCE_LOCALISATION_FILES", "localisation files"};
inline constexpr LaunchLine resourceInterfaceFonts{"LAUNCH_RESOURCE_INTERFACE_FONTS", "interface fonts"};
inline constexpr LaunchLine resourceShaders{"LAUNCH_RESOURCE_SHADERS", "shaders"};
inline constexpr LaunchLine damagedImages{"LAUNCH_DAMAGED_IMAGES", "images missing or not decodable"};
inline constexpr LaunchLine damagedDemoFiles{"LAUNCH_DAMAGED_DEMO_FILES", "demo files that hold no whole packet"};
inline constexpr LaunchLine damagedLocalisations{"LAUNCH_DAMAGED_LOCALISATIONS",
                                                 "localisation files that do not read as JSON texts"};
inline constexpr LaunchLine damagedFonts{"LAUNCH_DAMAGED_FONTS", "fonts FreeType cannot read"};
inline constexpr LaunchLine damagedShaders{"LAUNCH_DAMAGED_SHADERS", "shaders that do not compile"};

// Every launch line, for the check against the localisation files.
inline constexpr const LaunchLine* all[] = {
    &alreadyRunning,          &viewsWithoutHistory,
    &lockUnavailable,         &folderNotWritable,
    &folderMissing,           &folderLinkDangling,
    &markObstructed,          &settingsTrouble,
    &historyNotCreated,       &crashKept,
    &crashLogNotMoved,        &crashUnchangeable,
    &historyUnreadable,       &crashNotMoved,
    &resourcesMissing,        &resourcesDamaged,
    &resourcesReadFrom,       &resourcesReadFromNamed,
    &resourceFolderMissing,   &resourceFolderNamedMissing,
    &shaderCacheOff,          &historyFolderGone,
    &resourceDemoPacketFiles, &resourceLocalisationFiles,
    &resourceInterfaceFonts,  &resourceShaders,
    &damagedImages,           &damagedDemoFiles,
    &damagedLocalisations,    &damagedFonts,
    &damagedShaders,          &saveCutShort,
};

} // namespace launch_lines

// One line to say: which, its texts, and whether it is an error or a
// warning.
struct LaunchNotice {
    const LaunchLine* line = nullptr;
    std::vector<std::string> texts;
    bool error = true;
    // When set, the line's first text, before texts: a phrase of its own,
    // said in the line's language.
    const LaunchLine* named = nullptr;

    // The English line, for standard error.
    std::string english() const;
    // The line in the person's language, for the screen.
    std::string shown() const;
};
