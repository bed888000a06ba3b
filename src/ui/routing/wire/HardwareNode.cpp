#include "ui/routing/wire/HardwareNode.h"

HardwareNode::HardwareNode (int id, AudioEngine::Router& r, GraphView& view) : NodeBase (id, r, view)
{
}
