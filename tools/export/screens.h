// The pictures of an export, drawn by the programs' own code on a stand-in PC and turned into
// RGB as the headless host turns its screen: every page as the reader shows it, the end
// screen, and the inline pictures in the reader's colours.
#pragma once

#include "host/screen.h"
#include "tools/export/issue_files.h"

namespace issue_export {

// Page `page` of the article as the reader shows it after paging to it from the first page:
// the page, its pictures and the bar below, the markers of the pages read lit and the button
// that turned to it highlighted (640x480).
host::Image page_screen(platform::Pc& pc, const Issue& issue, const Article& article, int page);
// The end screen as the magazine leaves it on the monitor (640x400).
host::Image end_screen_image(platform::Pc& pc, const Issue& issue);
// Picture `number` of the large or the small picture file, through the reader's palette.
host::Image picture_image(const Issue& issue, bool large, int number);
// The RGB of a DAC entry of the reader's palette.
std::array<uint8_t, 3> reader_colour(uint8_t entry);

}  // namespace issue_export
