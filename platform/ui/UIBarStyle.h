#pragma once

enum UIBarStyle : int {
    UIBarStyleDefault = 0,
    UIBarStyleBlack = 1,
};

// The edge of its screen a bar spans: a navigation bar the top, toolbars and
// tab bars the bottom.
enum class UIBarEdge { top, bottom };
