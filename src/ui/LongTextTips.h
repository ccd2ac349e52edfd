#pragma once

// A disabled or read-only text input can be neither scrolled nor selected, so a text
// longer than the input (a long path, a long company name) would stay cut off. Installed
// once for the application, this shows such a text whole as the input's tip whenever the
// pointer rests on it; an input with a tip of its own keeps that.
namespace LongTextTips {
void install();
} // namespace LongTextTips
