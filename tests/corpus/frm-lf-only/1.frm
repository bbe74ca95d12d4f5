Dear <NAME>,
line two

end
