#pragma once

#include <string>
#include <vector>

// What the program's command line asks for:
//   --close-after SECONDS  close the window that long after the launch
//   --home FOLDER          keep documents, caches and settings under FOLDER
//   --version              print the version and exit
//   --help                 print the usage and exit
struct CommandLine {
    float closeAfterSeconds = 0.0f;
    std::string homeFolder;
    bool showVersion = false;
    bool showHelp = false;
    // Set when the line cannot be used; the program prints it with the usage.
    std::string error;

    static CommandLine parse(const std::vector<std::string>& arguments);
    static const char* usage();

    // Points the documents, caches and settings folders below homeFolder
    // (made absolute, and created for the owner only) for the rest of the
    // process; does nothing without one. A link in the documents folder's
    // place is left as it is, even one to nothing, for the launch to name. Empty when done, else why the
    // folder cannot be used (the folder it could not make, with the
    // system's reason).
    std::string applyHomeFolder() const;
};
