// Compiled into the picture library: each identifier the editor uses must exist in the generated header.
#include "BinaryData.h"

namespace
{
    [[maybe_unused]] const char* const pictures[] = {
        BinaryData::Knob_Movement__Attack_png,
        BinaryData::Knob_Movement__Ceiling_png,
        BinaryData::Knob_Movement__Gain_part0_png,
        BinaryData::Knob_Movement__Gain_part1_png,
        BinaryData::Knob_Movement__Gain_part2_png,
        BinaryData::Knob_Movement__Gain_part3_png,
        BinaryData::Knob_Movement__Lookahead_png,
        BinaryData::Knob_Movement__Release_png,
        BinaryData::Mode_Movement_png,
        BinaryData::Vertical_Toggle_Movement__Air_png,
        BinaryData::Vertical_Toggle_Movement__True_Peak_png,
        BinaryData::Zarvel_Base_Image_png,
    };

    static_assert (BinaryData::namedResourceListSize == 12, "exactly the twelve pictures are embedded");
}
