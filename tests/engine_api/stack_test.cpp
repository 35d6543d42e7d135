// The stack, typed reads and containers.

#include "tests/engine_api/fixture.h"

namespace engine_test {
namespace {

using engine::status;
using engine::value_type;

TEST_F(vm_test, typed_reads_accept_only_their_exact_type)
{
    engine::push_integer(v, 7);         // 1
    engine::push_real(v, 1.0f);         // 2
    engine::push_bool(v, true);         // 3
    engine::push_string(v, "ab\0c", 4); // 4
    engine::push_null(v);               // 5
    int dummy = 0;
    engine::push_userpointer(v, &dummy); // 6

    struct row {
        int index;
        value_type type;
        bool is_int, is_real, is_bool, is_string, is_ptr;
    };
    const row rows[] = {
        {1, value_type::integer, true, false, false, false, false},
        {2, value_type::real, false, true, false, false, false},
        {3, value_type::boolean, false, false, true, false, false},
        {4, value_type::string, false, false, false, true, false},
        {5, value_type::null, false, false, false, false, false},
        {6, value_type::userpointer, false, false, false, false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.index);
        engine::integer i;
        engine::real f;
        bool b;
        const char* s;
        void* p;
        EXPECT_EQ(engine::type_of(v, r.index), r.type);
        EXPECT_EQ(engine::get_integer(v, r.index, &i), r.is_int);
        EXPECT_EQ(engine::get_real(v, r.index, &f), r.is_real);
        EXPECT_EQ(engine::get_bool(v, r.index, &b), r.is_bool);
        EXPECT_EQ(engine::get_string(v, r.index, &s), r.is_string);
        EXPECT_EQ(engine::get_userpointer(v, r.index, &p), r.is_ptr);
    }
    const char* s = nullptr;
    int len = 0;
    ASSERT_TRUE(engine::get_string(v, 4, &s, &len));
    EXPECT_EQ(std::string(s, len), std::string("ab\0c", 4));
    engine::integer n = 0;
    EXPECT_TRUE(engine::get_number(v, 2, &n));
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(engine::truth(v, 5));
    EXPECT_TRUE(engine::truth(v, 4));
}

TEST_F(vm_test, stack_moves_count_from_both_ends)
{
    for (int i = 1; i <= 4; i++) engine::push_integer(v, i * 10);
    EXPECT_EQ(engine::top(v), 4);
    engine::remove(v, 2); // 10 30 40
    engine::push(v, -1);  // 10 30 40 40
    engine::integer n = 0;
    ASSERT_TRUE(engine::get_integer(v, 2, &n));
    EXPECT_EQ(n, 30);
    ASSERT_TRUE(engine::get_integer(v, -2, &n));
    EXPECT_EQ(n, 40);
    engine::set_top(v, 6);
    EXPECT_TRUE(engine::is_null(v, 6));
    engine::pop(v, 5);
    EXPECT_EQ(engine::top(v), 1);
    engine::set_top(v, 0);
    EXPECT_EQ(engine::top(v), 0);
}

TEST_F(vm_test, tables_arrays_and_iteration)
{
    engine::new_table(v);
    engine::push_string(v, "k");
    engine::push_integer(v, 5);
    ASSERT_EQ(engine::new_slot(v, 1), status::ok);
    engine::push_string(v, "k");
    ASSERT_EQ(engine::get(v, 1), status::ok);
    engine::integer n = 0;
    ASSERT_TRUE(engine::get_integer(v, -1, &n));
    EXPECT_EQ(n, 5);
    engine::pop(v, 1);

    engine::push_string(v, "missing");
    EXPECT_EQ(engine::get(v, 1), status::runtime);
    EXPECT_STREQ(engine::last_error(v), "the index 'missing' does not exist");
    EXPECT_EQ(engine::top(v), 1);

    engine::push_string(v, "missing");
    engine::push_integer(v, 1);
    EXPECT_EQ(engine::set(v, 1), status::runtime);

    engine::new_array(v, 2); // 2
    engine::push_integer(v, 9);
    ASSERT_EQ(engine::array_append(v, 2), status::ok);
    EXPECT_EQ(engine::size(v, 2), 3);
    EXPECT_EQ(engine::size(v, 1), 1);

    int seen = 0;
    engine::push_null(v);
    while (engine::next(v, 2)) {
        seen++;
        engine::pop(v, 2);
    }
    engine::pop(v, 1);
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(engine::top(v), 2);
}

TEST_F(vm_test, delegates_apply_to_get_but_not_raw_get)
{
    ASSERT_EQ(run("::d <- {x = 1}; ::t <- {}; t.setdelegate(d)"), status::ok);
    engine::push_root(v);
    engine::push_string(v, "t");
    ASSERT_EQ(engine::get(v, 1), status::ok);
    engine::push_string(v, "x");
    EXPECT_EQ(engine::get(v, 2), status::ok);
    engine::pop(v, 1);
    engine::push_string(v, "x");
    EXPECT_EQ(engine::raw_get(v, 2), status::runtime);
}

int tagged_release_count = 0;
void count_release(void*, size_t)
{
    tagged_release_count++;
}

TEST_F(vm_test, classes_instances_and_userdata_carry_tags)
{
    static const int tag = 0, other_tag = 0;
    ASSERT_EQ(engine::new_class(v, false), status::ok); // 1
    ASSERT_EQ(engine::set_type_tag(v, 1, &tag), status::ok);
    ASSERT_EQ(engine::create_instance(v, 1), status::ok); // 2
    int payload = 3;
    ASSERT_EQ(engine::set_instance_pointer(v, 2, &payload, count_release), status::ok);
    void* p = nullptr;
    EXPECT_TRUE(engine::get_instance_pointer(v, 2, &p, &tag));
    EXPECT_EQ(p, &payload);
    EXPECT_FALSE(engine::get_instance_pointer(v, 2, &p, &other_tag));
    engine::push(v, 1);
    EXPECT_TRUE(engine::instance_of(v, 2));

    void* mem = engine::new_userdata(v, 24, count_release); // 3
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(engine::size(v, 3), 24);
    void* back = nullptr;
    EXPECT_TRUE(engine::get_userdata(v, 3, &back));
    EXPECT_EQ(back, mem);

    tagged_release_count = 0;
    engine::set_top(v, 0);
    engine::collect_garbage(v);
    EXPECT_EQ(tagged_release_count, 2);
}

} // namespace
} // namespace engine_test
