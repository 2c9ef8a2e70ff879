/*
 * Implements a tree of named commands in which each node owns its sub-commands through unique_ptr,
 * so copying goes through copyTable and recurses down the whole tree. dispatch matches the first
 * word of the text against help and then against one level of sub-commands, while printHelp and
 * printList write their text to a descriptor through ConsoleUtility.
 */
#include "console/ConsoleCommand.h"

#include "console/ConsoleUtility.h"

namespace kite {

namespace {
constexpr size_t kTabWidth = 8;
constexpr size_t kNameColumns = 3;
} // namespace

ConsoleCommand::ConsoleCommand(std::string name, std::string help) : _name(std::move(name)), _help(std::move(help)) {}

ConsoleCommand::ConsoleCommand(std::string name, std::string help, Callback callback)
    : _name(std::move(name)), _help(std::move(help)), _callback(std::move(callback))
{}

ConsoleCommand::ConsoleCommand(const ConsoleCommand& other)
    : _name(other._name), _help(other._help), _callback(other._callback), _subCommands(copyTable(other._subCommands))
{}

ConsoleCommand& ConsoleCommand::operator=(const ConsoleCommand& other)
{
    if (this != &other) {
        // The full copy is made before anything of this command is released, so assigning from one
        // of its own sub-commands works too.
        ConsoleCommand copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void ConsoleCommand::addSubCommand(const ConsoleCommand& subCommand)
{
    store(_subCommands, subCommand);
}

// The table keeps ownership: storing or removing the same name frees the command pointed to.
ConsoleCommand* ConsoleCommand::findSubCommand(const std::string& name) const
{
    const auto found = _subCommands.find(name);
    return found == _subCommands.end() ? nullptr : found->second.get();
}

void ConsoleCommand::removeSubCommand(const std::string& name)
{
    _subCommands.erase(name);
}

void ConsoleCommand::printHelp(int descriptor) const
{
    if (!_help.empty()) {
        ConsoleUtility::sendFormatted(descriptor, "%s\n", _help.c_str());
    }
    if (!_subCommands.empty()) {
        printList(descriptor, _subCommands, "");
    }
}

void ConsoleCommand::dispatch(int descriptor, const std::string& arguments) const
{
    const size_t blank = arguments.find(' ');
    // Empty text gives an empty key, which can itself name a sub-command; text starting with a
    // blank is used whole. For "on x" the key is "on".
    const std::string key = blank == std::string::npos || blank == 0 ? arguments : arguments.substr(0, blank);
    if (key == "help" || key == "-h") {
        printHelp(descriptor);
        return;
    }
    if (const ConsoleCommand* sub = findSubCommand(key)) {
        // A sub-command without a callback still counts as found: nothing runs then, not even the
        // command's own callback.
        if (sub->_callback) {
            sub->_callback(descriptor, arguments);
        }
    } else if (_callback) {
        _callback(descriptor, arguments);
    }
}

void ConsoleCommand::store(Table& table, const ConsoleCommand& command)
{
    table[command._name] = std::make_unique<ConsoleCommand>(command);
}

ConsoleCommand::Table ConsoleCommand::copyTable(const Table& table)
{
    Table copy;
    for (const auto& [name, command] : table) {
        copy.emplace(name, std::make_unique<ConsoleCommand>(*command));
    }
    return copy;
}

void ConsoleCommand::printList(int descriptor, const Table& table, const std::string& heading)
{
    ConsoleUtility::sendText(descriptor, heading);
    for (const auto& [name, command] : table) {
        if (command->_help.empty()) {
            continue;
        }
        std::string line = "\t" + name;
        // Tabs fill three columns of eight: "fps" gets 3, "projection" with its 10 letters gets 3
        // - 1 = 2. The test keeps the unsigned subtraction from wrapping for long names.
        if (name.size() < kNameColumns * kTabWidth) {
            line.append(kNameColumns - name.size() / kTabWidth, '\t');
        }
        line += command->_help + "\n";
        ConsoleUtility::sendText(descriptor, line);
    }
}

} // namespace kite
