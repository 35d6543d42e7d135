// Loaded by io_load: shows which `this` a loaded chunk runs with.
return this.name;
