// Returning anything but an integer exits 0.
return "text"
