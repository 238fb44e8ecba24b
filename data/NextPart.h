#pragma once
#include <QTimer>

#include <utility>

// Runs the next part of long work on the window thread once the window has read the
// user's input: by a timer, since calls posted one by the other run back to back, two or
// three parts before the input is read. part is a member function of context's class or
// a callable; it is dropped when context goes first.
template <typename Context, typename Part> void RunNextPart(Context* context, Part&& part)
{
    QTimer::singleShot(1, context, std::forward<Part>(part));
}
