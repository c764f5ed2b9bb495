set i 0
set total 0
while {$i < 3000000} {
    incr i
    incr total [expr {$i * 2}]
}
puts $total
