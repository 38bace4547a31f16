// The results of the foundation's containers (byte queues, rectangle, point
// and run lists) besides their values: one set for all of them.
#pragma once

namespace tvk {

enum ContainerStatus : int {
  kContainerOk = 0,
  // A null or empty container or argument, or the container's own array
  // could not be had.
  kContainerRefused = -1,
  // A work or output array could not be had, or the result holds more
  // entries than its container can.
  kContainerNoRoom = -2,
};

}  // namespace tvk
