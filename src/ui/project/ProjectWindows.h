#pragma once

// The program's own windows behind the model's questions (ProjectDialogs):
// the name dialog, the template chooser of "New Project", the "New Template"
// dialog and the progress window of a long operation. The model holds only
// the hooks; the application fills them with these at start, before it builds
// the model. Where nobody fills them (the model run alone, batch tools) the
// hooks show nothing and take the answer that changes nothing. Message thread.
namespace ProjectWindows
{
void install();
} // namespace ProjectWindows
