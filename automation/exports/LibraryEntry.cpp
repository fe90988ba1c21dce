// The shared library's own translation unit. Loading the library runs nothing: the output object
// is made by the first export that needs it, and no thread starts before a link is asked for.
