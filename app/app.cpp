#include "app.h"

#include "reader/reader.h"
#include "romulet_frame.h"

const reader_driver* reader_for_arguments(int argc)
{
    return argc > 1 ? &dummy_reader : &usb_reader;
}

bool MyApp::OnInit()
{
    m_frame = new romulet_frame(nullptr, reader_for_arguments(argc));
    m_frame->Show(true);
    return true;
}
