# Records as Tcl programs keep them: dicts in a list, rebuilt as they change.
proc main {} {
    set particles {}
    for {set i 0} {$i < 1000} {incr i} {
        lappend particles [dict create x [expr {$i * 50}] vx [expr {$i % 7 - 3}]]
    }
    for {set round 0} {$round < 9000} {incr round} {
        set particles [lmap p $particles {
            dict with p {
                incr x $vx
                if {$x > 50000 || $x < 0} {
                    set vx [expr {-$vx}]
                }
            }
            set p
        }]
    }
    set total 0
    foreach p $particles {
        incr total [dict get $p x]
    }
    puts $total
}
main
