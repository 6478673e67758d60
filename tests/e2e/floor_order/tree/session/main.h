// the command layer
