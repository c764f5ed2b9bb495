proc build {} {
    set s ""
    set i 0
    while {$i < 100000} {
        append s "ab"
        incr i
    }
    return $s
}
set s [build]
set t [string repeat "xyz" 200000]
puts [expr {[string length $s] + [string length $t]}]
