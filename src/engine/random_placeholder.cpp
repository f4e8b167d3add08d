// Replaced by the engine objects.
