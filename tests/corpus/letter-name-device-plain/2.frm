Short one
