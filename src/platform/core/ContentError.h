#pragma once
// Content the game cannot run as it stands (a level missing a part it needs, a component whose
// reference is not set): the one way such a fault is reported. It writes one line,
//
//   content error: content/scenes/Level0101.json: TovelRoot/Blocks/Crate: Block._rigidbody: ...
//
// naming the file the object was built from, the object's path, the component's registered type
// with the field at fault, and what is wrong; the current runtime keeps the first such line
// (Runtime::FirstContentError). A headless run stops on it with exit status 1; the window
// program shows it and keeps running. Main thread only.

#include <string>
#include <string_view>

namespace tovel {

class Component;

// `field` is the scene field at fault ("_rigidbody"), or empty when the fault lies around the
// component rather than in one of its fields (the line then names the type alone).
void ReportContentError(const Component& where, std::string_view field, std::string_view what);

// The line ReportContentError writes.
std::string ContentErrorLine(const Component& where, std::string_view field, std::string_view what);

}  // namespace tovel
