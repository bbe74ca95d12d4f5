Dear <NAME>,
