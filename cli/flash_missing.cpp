// A build without the flash job: its commands say so and start nothing.
#include "commands.h"

namespace {

int not_available(command_context& c)
{
    return c.fail(exit_usage, "not available: this build has no flash job");
}

} // namespace

bool flash_available()
{
    return false;
}

int command_program(command_context& c, const command_args&)
{
    return not_available(c);
}

int command_devices(command_context& c, const command_args&)
{
    return not_available(c);
}

int check_flash(command_context& c, const parsed_args&, const std::string&, const std::string&)
{
    return not_available(c);
}
