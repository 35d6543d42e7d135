// The script host's second half, for the flash jobs: calling a table
// function and keeping its result (the device table), and script threads
// (the scheduler). Like script_host.cpp, its .cpp includes the engine's
// header so that nothing else in job/ has to.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {
struct vm;
}

// The number of values on the stack (inside a native: `this`, d and the
// arguments).
int script_stack_top(engine::vm* v);
void script_stack_restore(engine::vm* v, int top);

// Calls the global function `name` with the root table as `this` and at
// most one argument (an integer when `number` is not null, else a string
// when `text` is not null, else none), errors going to the error handler.
// True when the function exists and returned: its result is then on top of
// the stack. False leaves the stack as it may be; restore it.
bool script_call_result(engine::vm* v, const char* name, const int32_t* number, const char* text);

// True when the root table has a slot `name`.
bool script_global_defined(engine::vm* v, const char* name);

// An integer slot that a table may lack (the table on top of the stack
// stays there): absent leaves *out as it is and gives true; present, it
// must be an integer.
bool script_slot_int_optional(engine::vm* v, const char* key, int32_t* out);

// Results of natives: push the value, return the result from the native.
int script_return_int(engine::vm* v, int32_t value);
// A new table on top of the stack, and slots added to the table on top.
void script_push_table(engine::vm* v);
void script_table_int(engine::vm* v, const char* key, int32_t value);
void script_table_bool(engine::vm* v, const char* key, bool value);
void script_table_string(engine::vm* v, const char* key, const char* value);

// The argument at `index` as an array of integer pairs [[a, b], ...];
// false when it is not one.
bool script_arg_pairs(engine::vm* v, int index, std::vector<std::pair<int32_t, int32_t>>* out);

// Typed reads of the value on top of the stack.
bool script_top_int(engine::vm* v, int32_t* out);
bool script_top_string(engine::vm* v, std::string* out);
bool script_top_is_table(engine::vm* v);

// Script threads, as the engine sees them.
enum class script_thread_state { finished = 0, running = 1, suspended = 2 };

// The thread at stack index `index`; false when the value is not a thread.
bool script_arg_thread(engine::vm* v, int index, engine::vm** thread);
script_thread_state script_thread_state_of(engine::vm* thread);
// Resumes a suspended thread without a value; errors go to the error
// handler. False when the thread failed (it has ended then) or could not be
// resumed.
bool script_thread_resume(engine::vm* thread);
// From a native: suspends the script thread that called it. Return the
// result from the native. Outside a thread the engine raises its own error.
int script_suspend(engine::vm* v);
