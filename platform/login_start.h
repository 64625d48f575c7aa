#pragma once
// Whether Ostrel starts when the user logs in: an entry in the user's
// autostart folder, which every desktop's session manager reads.
namespace ostrel {

class LoginStart {
public:
    virtual ~LoginStart() = default;
    // Read afresh each time: the user may remove the entry by hand.
    virtual bool enabled() const = 0;
    // Writes or removes the entry; false when that failed.
    virtual bool setEnabled(bool on) = 0;
};

}  // namespace ostrel
