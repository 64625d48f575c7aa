#pragma once
// The app's only dialogs. All are modal: they return once the user closes them.
#include <filesystem>
#include <optional>
#include <string>

namespace ostrel {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Brings the app to the front and lets the user pick one folder; none
    // unless a folder was chosen and confirmed.
    virtual std::optional<std::filesystem::path> chooseFolder(const std::string& title, const std::string& message) = 0;
    // An alert with a single default button.
    virtual void alert(const std::string& message, const std::string& informative) = 0;
    // A question with a cancel button and one that says yes; true on yes.
    virtual bool confirm(const std::string& message, const std::string& informative, const std::string& yes) = 0;
};

}  // namespace ostrel
