#pragma once

#include "console/ConsoleUpload.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace kite {

// One client as the console's thread serves it (Console::serveInput): what
// it sent that waits for the main thread to answer its earlier work, what
// does not make a line yet, the upload it is sending, the commands of a
// line left to run after that upload or that work, and the replies not yet
// handed to the client's queue.
struct ConsoleSession {
    enum class Reading { Line, UploadBlank, Upload };

    ConsoleSession(uint64_t clientId, int clientDescriptor) : id(clientId), descriptor(clientDescriptor) {}

    uint64_t id;
    int descriptor;
    Reading reading = Reading::Line;
    std::string unread;
    // The client's input ended; served once nothing it sent is left.
    bool inputEnded = false;
    bool endServed = false;
    std::string line;
    std::unique_ptr<ConsoleUpload> upload;
    std::deque<std::string> commands;
    std::string output;
    // The exit command ran: nothing more is read or answered.
    bool left = false;
};

} // namespace kite
