#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace kite {

// One console command or sub-command (Console::Command): the word that
// selects it, one help line (an empty help keeps it out of listings), what
// it does and its own sub-commands. Copies are deep.
class ConsoleCommand {
public:
    using Callback = std::function<void(int descriptor, const std::string& arguments)>;
    using Table = std::unordered_map<std::string, std::unique_ptr<ConsoleCommand>>;

    ConsoleCommand() = default;
    ConsoleCommand(std::string name, std::string help);
    ConsoleCommand(std::string name, std::string help, Callback callback);
    ConsoleCommand(const ConsoleCommand& other);
    ConsoleCommand& operator=(const ConsoleCommand& other);
    ConsoleCommand(ConsoleCommand&&) = default;
    ConsoleCommand& operator=(ConsoleCommand&&) = default;
    ~ConsoleCommand() = default;

    const std::string& getName() const { return _name; }
    const std::string& getHelp() const { return _help; }
    void setCallback(Callback callback) { _callback = std::move(callback); }

    // Stores a copy, replacing a sub-command of the same name.
    void addSubCommand(const ConsoleCommand& subCommand);
    ConsoleCommand* findSubCommand(const std::string& name) const;
    void removeSubCommand(const std::string& name);

    // The help line, then the sub-commands' listing.
    void printHelp(int descriptor) const;
    // "help" or "-h" prints the help; a first word naming a sub-command runs
    // it, else the command's own callback runs, each with the whole text.
    void dispatch(int descriptor, const std::string& arguments) const;

    // Stores a copy of command in table, replacing one of the same name.
    static void store(Table& table, const ConsoleCommand& command);
    static Table copyTable(const Table& table);
    // The heading, then "\t<name><tabs><help>\n" for each command with help,
    // in the table's own order.
    static void printList(int descriptor, const Table& table, const std::string& heading);

private:
    std::string _name;
    std::string _help;
    Callback _callback;
    Table _subCommands;
};

} // namespace kite
