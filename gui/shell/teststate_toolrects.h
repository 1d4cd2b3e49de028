// The places of the frame's tool bar buttons for the test state: tests click them as a user does.
#pragma once
#include <string>

class CMainFrame;

// {"ID": [left, top, right, bottom], ...}: each button of the shown tool bars by its command id,
// in pixels of the frame (as frame.png); "{}" without tool bars.
std::string FrameToolRectsJson(CMainFrame* frame);
