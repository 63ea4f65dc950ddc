#pragma once
// The stand-in hub: plays the container, the panel UI, the hub services and
// the sync engine for the module.
