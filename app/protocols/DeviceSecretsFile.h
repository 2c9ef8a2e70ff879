#pragma once

#include "protocols/DeviceAuthentication.h"

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <sys/types.h>

// The secrets file is named by the person, and a name can point at
// anything: a FIFO (which blocks whoever opens it), a device (which never
// ends), a folder, a file of any size. Only a regular file of at most
// maxSecretsFileBytes is opened, without blocking, and read in lines of at
// most maxSecretsLineLength characters; three short lines hold every
// family's secrets.
inline constexpr size_t maxSecretsFileBytes = 4096;
inline constexpr size_t maxSecretsLineLength = 256;

// What a name pointed at when it was looked at. A file put at the name, or
// the same file written again in place, differs in one of these.
struct SecretsFileIdentity {
    int error = 0; // errno of the look; 0: something is there
    dev_t device = 0;
    ino_t inode = 0;
    mode_t type = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const SecretsFileIdentity& other) const;
};
SecretsFileIdentity secretsFileIdentity(const std::string& path);

// What reading a secrets file gave: the secrets, or why none (a reason in
// words that quotes none of the file's values: in English for the log, and
// in the person's language for the screen), and what the name pointed at
// just before it was read.
struct SecretsFileReading {
    std::optional<AuthenticationSecrets> secrets;
    std::string why;
    std::string whyShown;
    SecretsFileIdentity identity;
};

// Reads a secrets file of three lines, numbers decimal or 0x-prefixed:
//   key = w0 w1 w2 w3 w4 w5 w6 w7
//   round = c
//   addend = a
// Lines starting with # are comments.
SecretsFileReading readSecretsFile(const std::string& path);
