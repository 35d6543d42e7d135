// Helpers shared by the standard libraries. Everything here is built on
// engine/api.h alone; nothing reaches into the core.
//
// Argument checks: the type and count of every native's arguments are
// declared in its registration entry (count and mask, checked by the engine
// with its fixed messages). What a mask cannot say - optional arguments with
// defaults, conversions, value ranges - goes through the readers below, so
// that natives do not grow their own variants.
#pragma once

#include "engine/api.h"

#include <string>

namespace engine::stdlib {

// Number of arguments the native received, `this` included. `free_count` is
// the number of values bound to the native (they sit above the arguments).
inline int arg_count(vm* v, int free_count = 0)
{
    return top(v) - free_count;
}

// The argument at `index` when present and not null, else the default.
// The mask has already checked the type; numbers are read leniently.
integer opt_integer(vm* v, int index, integer fallback);
bool opt_bool(vm* v, int index, bool fallback);
// A string argument's bytes, or the default when absent or null.
std::string opt_string(vm* v, int index, const char* fallback);

// A float converted the way Squirrel's tointeger() converts it: truncated
// toward zero, saturated at the integer range, NaN as 0.
integer real_to_integer(double f);

// Raises the VM's last error again from inside a native (after an api call
// that failed). Returns the native's result.
int raise_last_error(vm* v);

// Pushes a string built by the caller.
inline void push_std_string(vm* v, const std::string& s)
{
    push_string(v, s.data(), static_cast<int>(s.size()));
}

// Creates the natives of `entries` as slots of the root table.
status register_globals(vm* v, const native_entry* entries);
// Pops a value and stores it in the root table under `name`.
status set_global(vm* v, const char* name);

// The host registry keeps the library classes, so that one library can
// build instances of another's class (file.readblob makes blobs) whether or
// not that library's global was registered.
// Pushes the value stored under `key` and returns true, or pushes nothing
// and returns false.
bool registry_lookup(vm* v, const char* key);
// Stores the value at the top under `key`, leaving it on the stack.
status registry_store(vm* v, const char* key);

// Creates a class (with the class at the top as its base when `has_base`,
// which is popped), fills it from `methods`, tags it and leaves it pushed.
status make_class(vm* v, bool has_base, const native_entry* methods, const void* tag);

// Stores `p` as the host pointer of the instance at index, and releases the
// pointer it replaces (a constructor called again on a live instance): the
// engine overwrites the old pointer without releasing it. The instance must
// carry `tag`, the tag of the class whose pointers `release` frees, so that
// a constructor applied to another class's instance cannot plant a foreign
// pointer; false (and nothing stored) otherwise.
bool replace_instance_pointer(vm* v, int index, void* p, release_fn release, const void* tag);
// True when the value at index is an instance of a class carrying `tag`.
bool has_tag(vm* v, int index, const void* tag);

// Sets key -> integer in the table at the top of the stack.
status set_field(vm* v, const char* key, integer value);

} // namespace engine::stdlib
