#pragma once
// Ownership of GLib, GTK and X11 handles.
#include <glib-object.h>

#include <memory>

namespace ostrel {

template <auto Free>
struct FunctionDeleter {
    template <typename T>
    void operator()(T* p) const {
        if (p) Free(p);
    }
};

template <typename T, auto Free>
using UniqueCPtr = std::unique_ptr<T, FunctionDeleter<Free>>;

template <typename T>
using GObjectPtr = std::unique_ptr<T, FunctionDeleter<g_object_unref>>;

}  // namespace ostrel
