// Peak memory of the cyclic-garbage loop: a million iterations that each
// leave a cycle of tables behind. A native sampled by the script records the
// engine's own byte count and live objects. Target: a few MiB.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/api.h"

namespace {

struct peaks {
    size_t bytes = 0;
    size_t objects = 0;
};

int sample(engine::vm* v)
{
    peaks* p = static_cast<peaks*>(engine::foreign(v));
    p->bytes = std::max(p->bytes, engine::memory_used(v));
    p->objects = std::max(p->objects, engine::live_objects(v));
    return 0;
}

void out(engine::vm*, const char* text)
{
    std::fputs(text, stdout);
}

const char script[] = "for (local i = 0; i < 1000000; i++) {\n"
                      "  local a = {index = i}\n"
                      "  local b = {other = a}\n"
                      "  a.other <- b\n"
                      "  if (i % 1000 == 0) sample()\n"
                      "}\n";

} // namespace

int main()
{
    peaks p;
    engine::vm* v = engine::open(256);
    engine::set_print(v, out, out);
    engine::install_error_handlers(v);
    engine::set_foreign(v, &p);
    engine::push_root(v);
    engine::push_string(v, "sample");
    engine::new_native(v, sample);
    engine::new_slot(v, -3);
    engine::pop(v, 1);
    size_t start_bytes = engine::memory_used(v);
    size_t start_objects = engine::live_objects(v);
    if (engine::compile(v, script, std::strlen(script), "gc_peak.nut", true) != engine::status::ok) return 1;
    engine::push_root(v);
    if (engine::call(v, 1, false, true) != engine::status::ok) return 1;
    engine::pop(v, 1);
    engine::collect_garbage(v);
    std::printf("engine memory at start %.2f MiB, peak %.2f MiB, after the loop %.2f MiB\n",
                start_bytes / 1048576.0, p.bytes / 1048576.0, engine::memory_used(v) / 1048576.0);
    std::printf("live objects at start %zu, peak %zu, after the loop %zu\n", start_objects, p.objects,
                engine::live_objects(v));
    engine::close(v);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("process peak resident memory %.2f MiB (target: a few MiB)\n", ru.ru_maxrss / 1024.0);
    return 0;
}
