#pragma once
#include <string>

namespace ostrel {

// The desktop's shared services: default applications and the clipboard.
class SharedWorkspace {
public:
    virtual ~SharedWorkspace() = default;
    // Opens an address or file:// URI with the user's default application; false when that failed.
    virtual bool openURI(const std::string& uri) = 0;
    virtual void copyText(const std::string& text) = 0;
};

}  // namespace ostrel
