#pragma once
#include <string>

namespace ostrel {

// The desktop's shared services: default applications and the clipboard.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Opens an address or file:// URI with the user's default application,
    // without waiting for it to start; false when it could not be asked.
    virtual bool openUri(const std::string& uri) = 0;
    virtual void copyToClipboard(const std::string& text) = 0;
};

}  // namespace ostrel
