// Where a session dragged onto a pane lands: into the pane itself, or into a
// new pane docked at one of its edges. Never stored.
#pragma once

namespace orvane {

enum class PaneDropZone {
    center,    // into the pane itself
    leading,   // a new pane at its left (horizontal, before it)
    trailing,  // a new pane at its right (horizontal, after it)
    top,       // a new pane above it (vertical, before it)
    bottom,    // a new pane below it (vertical, after it)
};

// The zone that a pointer at (x, y), measured from the pane's left and top
// edges, means over a pane of the given size. Each edge zone is a band along
// that edge (0.3 of the pane, within fixed limits); at a corner the edge the
// pointer is nearer to, in band depths, wins. Side docking needs a pane of at
// least twice the minimum pane width, top and bottom docking twice the
// minimum height.
[[nodiscard]] PaneDropZone hitTestDropZone(double x, double y, double width, double height);

}  // namespace orvane
