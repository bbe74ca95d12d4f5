Dear <NAME>,
no end mark
