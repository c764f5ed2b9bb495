# A TclOO class; Tcl objects are not collected, so each one is destroyed
# after use. "get" stands in for the bracket read.
oo::class create Vec {
    variable x y
    constructor {a b} {
        set x $a
        set y $b
    }
    method total {} {
        return [expr {$x + $y}]
    }
    method get {key} {
        if {$key eq "x"} {
            return $x
        }
        return $y
    }
}

proc main {} {
    set acc 0
    for {set i 0} {$i < 2000000} {incr i} {
        set v [Vec new $i [expr {$i * 2}]]
        incr acc [$v total]
        incr acc [$v get x]
        incr acc [$v get y]
        $v destroy
    }
    puts $acc
}
main
