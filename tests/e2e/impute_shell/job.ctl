not a control
