#pragma once

#include "ScopedVariable.h"
#include "TempFolder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace kite::test {

// A mail program first on PATH for one scope that writes down the file it
// was handed and the modes of that file and its folder, then answers as
// told. Programs started meanwhile find it too.
class FakeMailProgram {
public:
    explicit FakeMailProgram(bool answers)
        : _path("PATH", (_bin.path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")).c_str())
    {
        const std::string script = "#!/bin/sh\n"
                                   "while [ $# -gt 0 ]; do\n"
                                   "  if [ \"$1\" = --attach ]; then\n"
                                   "    echo \"$2\" > '" +
                                   _bin / "attached" +
                                   "'\n"
                                   "    stat -c %a \"$2\" \"$(dirname \"$2\")\" >> '" +
                                   _bin / "attached" +
                                   "'\n"
                                   "  fi\n"
                                   "  shift\n"
                                   "done\n"
                                   "exit " +
                                   std::string(answers ? "0" : "1") + "\n";
        const std::string program = _bin.write("xdg-email", script);
        ::chmod(program.c_str(), 0700);
    }
    FakeMailProgram(const FakeMailProgram&) = delete;
    FakeMailProgram& operator=(const FakeMailProgram&) = delete;

    // "path\nfile-mode\nfolder-mode\n", or empty when it never ran.
    std::string attached() const { return TempFolder::read(_bin / "attached"); }
    // The path of the file it was last handed.
    std::string attachedPath() const
    {
        const std::string text = attached();
        return text.substr(0, text.find('\n'));
    }

private:
    TempFolder _bin;
    ScopedVariable _path;
};

} // namespace kite::test
